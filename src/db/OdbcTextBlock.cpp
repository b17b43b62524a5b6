/*
 * Lays out all the rows of a block in one flat UTF-16 buffer, with each column at a fixed offset
 * inside a row and one byte length per marker beside it. The constructor sizes the columns from
 * every row, bind points a statement's markers at those fixed slots, and fill copies a block's
 * texts into them. After bind, fill is all each new block needs.
 */
#include "db/OdbcTextBlock.h"

#include <algorithm>
#include <cstring>

#include "db/OdbcDiagnostics.h"
#include "db/OdbcParameters.h"

namespace db::odbc {

bool TextBlock::Fits(const std::vector<std::vector<Value>>& rows, std::size_t columnCount) {
    return std::all_of(rows.begin(), rows.end(), [columnCount](const std::vector<Value>& row) {
        return row.size() == columnCount &&
               std::all_of(row.begin(), row.end(), [](const Value& value) {
                   const QString* text = value.text();
                   return text != nullptr &&
                          static_cast<std::size_t>(text->size()) <= kLongestBoundedText;
               });
    });
}

TextBlock::TextBlock(const std::vector<std::vector<Value>>& rows, std::size_t columnCount,
                     std::size_t rowsPerBlock)
    : rows_(rows), widths_(columnCount, 1) {
    for (const std::vector<Value>& row : rows)
        for (std::size_t column = 0; column < columnCount; ++column)
            widths_[column] =
                std::max(widths_[column], static_cast<std::size_t>(row[column].text()->size()));
    // For widths {3, 1}, the offsets are {0, 4} and rowUnits_ is 6, so row 2, column 1 starts at
    // unit 2*6+4 = 16.
    for (const std::size_t width : widths_) {
        columnOffsets_.push_back(rowUnits_);
        rowUnits_ += width + 1;
    }
    // The zeroed buffer is never cleared again, so after a long text a shorter one leaves old
    // units behind it; lengths_, not a terminator, marks where each text ends.
    buffer_.assign(rowsPerBlock * rowUnits_, 0);
    lengths_.assign(rowsPerBlock * columnCount, 0);
}

TextBlock::~TextBlock() {
    unbind();
}

void TextBlock::unbind() {
    if (bound_ != SQL_NULL_HSTMT) SQLFreeStmt(bound_, SQL_RESET_PARAMS);
    bound_ = SQL_NULL_HSTMT;
}

std::size_t TextBlock::offset(std::size_t row, std::size_t column) const {
    return row * rowUnits_ + columnOffsets_[column];
}

void TextBlock::bind(SQLHSTMT statement, std::size_t rowCount) {
    if (statement == bound_) return;
    unbind();
    bound_ = statement;
    const std::size_t columnCount = widths_.size();
    for (std::size_t row = 0; row < rowCount; ++row) {
        for (std::size_t column = 0; column < columnCount; ++column) {
            // Markers are numbered row by row: with 3 columns, row 1, column 0 is marker 3, which
            // is ODBC parameter 4.
            const std::size_t marker = row * columnCount + column;
            const SQLULEN width = widths_[column];
            // The column size is in characters, while the buffer length is in bytes and includes
            // the terminator's unit.
            check(SQLBindParameter(
                      statement, static_cast<SQLUSMALLINT>(marker + 1), SQL_PARAM_INPUT,
                      SQL_C_WCHAR, SQL_WVARCHAR, width, 0, &buffer_[offset(row, column)],
                      static_cast<SQLLEN>((width + 1) * sizeof(SQLWCHAR)), &lengths_[marker]),
                  SQL_HANDLE_STMT, statement, "binding a parameter");
        }
    }
}

void TextBlock::fill(std::size_t first, std::size_t count) {
    const std::size_t columnCount = widths_.size();
    for (std::size_t row = 0; row < count; ++row) {
        const std::vector<Value>& values = rows_[first + row];
        for (std::size_t column = 0; column < columnCount; ++column) {
            const QString& text = *values[column].text();
            const auto bytes = static_cast<std::size_t>(text.size()) * sizeof(SQLWCHAR);
            // The rows are shared with other workers: read them only (see ParameterSet).
            if (bytes != 0) std::memcpy(&buffer_[offset(row, column)], text.constData(), bytes);
            // An empty text gets length 0, an empty string rather than SQL_NULL_DATA, and memcpy
            // is skipped for it.
            lengths_[row * columnCount + column] = static_cast<SQLLEN>(bytes);
        }
    }
}

}  // namespace db::odbc
