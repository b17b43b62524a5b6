#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/Value.h"

namespace db::odbc {

// The longest text SQL Server's nvarchar(n) takes, in characters; longer text is nvarchar(max).
inline constexpr std::size_t kLongestBoundedText = 4000;

// What the server holds in a column, as SQLDescribeCol reports it.
struct ColumnType {
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;  // of a date-time: its fractional-second digits
};

// Buffers holding one set of values as the parameters of a statement's "?" markers. A yes/no,
// a whole number, a floating-point number, a date-time or bytes is bound with its own type, text
// as text. When the columns the markers stand for are known (columns[i % columns.size()] for
// marker i), a null is bound with its column's type (SQL Server converts no text to binary, not
// even a null) and a date-time with its column's fractional digits (Microsoft's driver refuses a
// fraction finer than the bound digits). Otherwise a null is bound as text, and a date-time
// with the digits it needs. Text longer than 4,000 characters and bytes longer than 8,000 are
// bound as long types (SQL_WLONGVARCHAR, SQL_LONGVARBINARY) of their own length, which every
// SQL Server driver sends whole.
class ParameterSet {
  public:
    explicit ParameterSet(const std::vector<Value>& values,
                          const std::vector<ColumnType>& columns = {});

    // Binds the values to statement's markers 1..n, in order.
    void bind(SQLHSTMT statement);

    // One value as it is bound: SQLBindParameter's arguments.
    struct Parameter {
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 1;
        std::vector<std::uint64_t> buffer;  // 8-byte aligned storage for the value
        SQLLEN indicator = SQL_NULL_DATA;
        SQLSMALLINT digits = 0;
    };
    [[nodiscard]] const std::vector<Parameter>& parameters() const { return parameters_; }

  private:
    static Parameter makeParameter(const Value& value, const ColumnType* column);

    std::vector<Parameter> parameters_;
};

}  // namespace db::odbc
