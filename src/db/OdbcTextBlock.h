#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <vector>

#include "db/Value.h"

namespace db::odbc {

// Buffers for an insert of rows that hold text alone, bound to a statement's markers once and
// refilled for each block of rows: each text is bound with its column's width (the longest text
// of that column in all the rows), so the parameters keep one declaration from block to block
// and binding costs nothing per block. The rows are only read, never touched, so workers of a
// parallel run may fill their blocks from one set of rows at the same time.
class TextBlock {
  public:
    // Whether rows can go through a TextBlock: every value is text (no null), none longer than
    // kLongestBoundedText, every row of columnCount values.
    static bool Fits(const std::vector<std::vector<Value>>& rows, std::size_t columnCount);

    TextBlock(const std::vector<std::vector<Value>>& rows, std::size_t columnCount,
              std::size_t rowsPerBlock);
    // Unbinds the statement bound last: no statement may keep pointing at buffers that are gone.
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Binds the markers of rowCount rows (at most rowsPerBlock) to the buffers, unless statement
    // is bound already; the statement bound before is unbound. Throws db::Error.
    void bind(SQLHSTMT statement, std::size_t rowCount);
    // Copies count rows from first into the buffers.
    void fill(std::size_t first, std::size_t count);

  private:
    [[nodiscard]] std::size_t offset(std::size_t row, std::size_t column) const;
    void unbind();

    const std::vector<std::vector<Value>>& rows_;
    std::vector<std::size_t> widths_;         // per column, in UTF-16 units, at least 1
    std::vector<std::size_t> columnOffsets_;  // where each column's text starts within a row
    std::size_t rowUnits_ = 0;                // UTF-16 units a row takes, terminators included
    std::vector<SQLWCHAR> buffer_;
    std::vector<SQLLEN> lengths_;      // per marker, in bytes
    SQLHSTMT bound_ = SQL_NULL_HSTMT;  // the statement whose markers point at the buffers
};

}  // namespace db::odbc
