#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <vector>

#include "db/Value.h"

namespace db::odbc {

// Buffers holding one set of values as the parameters of a statement's "?" markers. A yes/no,
// a whole number, a floating-point number or a date-time is bound with its own type; text and
// null are bound as text.
class ParameterSet {
  public:
    explicit ParameterSet(const std::vector<Value>& values);

    // Binds the values to statement's markers 1..n, in order.
    void bind(SQLHSTMT statement);

  private:
    struct Parameter {
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 1;
        std::vector<std::uint64_t> buffer;  // 8-byte aligned storage for the value
        SQLLEN indicator = SQL_NULL_DATA;
    };
    static Parameter makeParameter(const Value& value);

    std::vector<Parameter> parameters_;
};

}  // namespace db::odbc
