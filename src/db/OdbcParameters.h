#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <vector>

#include "db/Backend.h"

namespace db::odbc {

// Column-wise buffers holding a block of rows as ODBC parameters, so one execute sends the
// whole block (a parameter array). A column whose values are all whole numbers, all floating
// point or all date-times is bound with that type; any other column is bound as text.
class ParameterBlock {
  public:
    ParameterBlock(const std::vector<Row>& rows, std::size_t firstRow, std::size_t rowCount,
                   std::size_t columnCount);

    // Binds the block to statement (markers 1..columnCount) and sets its parameter-set size.
    void bind(SQLHSTMT statement);
    [[nodiscard]] std::size_t rowCount() const { return rowCount_; }
    // Status of each row after an execute (SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, ...).
    [[nodiscard]] const std::vector<SQLUSMALLINT>& rowStatus() const { return rowStatus_; }

  private:
    struct Column {
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 1;
        SQLLEN elementBytes = 0;
        std::vector<std::uint64_t> buffer;  // 8-byte aligned storage for rowCount elements
        std::vector<SQLLEN> indicators;
    };
    Column makeColumn(const std::vector<Row>& rows, std::size_t firstRow, std::size_t column) const;

    std::size_t rowCount_;
    std::vector<Column> columns_;
    std::vector<SQLUSMALLINT> rowStatus_;
    SQLULEN processed_ = 0;
};

}  // namespace db::odbc
