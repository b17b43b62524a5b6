/*
 * Reads a result whose columns all hold bounded text by binding one wide-character array per
 * column and fetching kRowsPerBlock rows per SQLFetch call. CanFetchInBlocks decides beforehand
 * whether the columns qualify. FetchInBlocks then sets column-wise binding, the row-array size and
 * the fetched-row counter on the statement, binds the arrays and turns each block into rows,
 * giving up when any value overflows its slot.
 */
#include "db/OdbcBlockFetch.h"

#include <sqlext.h>

#include "db/Costs.h"
#include "db/OdbcDiagnostics.h"

namespace db::odbc {
namespace {

constexpr SQLULEN kRowsPerBlock = 256;
constexpr SQLULEN kLongestBoundText = 4000;  // characters; longer columns are read value by value

// Only char and varchar kinds qualify, with a declared size from 1 to 4000; size 0 and long types
// are read value by value.
bool isBoundedText(const ColumnType& column) {
    switch (column.sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return column.size > 0 && column.size <= kLongestBoundText;
        default:
            return false;
    }
}

// One column's buffers: kRowsPerBlock values of (size + 1) UTF-16 units, and their lengths.
struct BoundColumn {
    SQLLEN valueBytes = 0;
    std::vector<SQLWCHAR> values;
    std::vector<SQLLEN> indicators;
};

}  // namespace

bool CanFetchInBlocks(const std::vector<ColumnType>& columns,
                      const std::vector<SQLSMALLINT>& readingTypes) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!isBoundedText(columns[i]) || readingTypes[i] != columns[i].sqlType) return false;
    return !columns.empty();
}

std::optional<std::vector<Row>> FetchInBlocks(SQLHSTMT statement,
                                              const std::vector<ColumnType>& columns) {
    // The driver writes each block's row count here through the pointer set below, so this must
    // live until the last fetch.
    SQLULEN fetched = 0;
    check(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                         reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
          SQL_HANDLE_STMT, statement, "fetching rows in blocks");
    check(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                         reinterpret_cast<SQLPOINTER>(kRowsPerBlock), 0),
          SQL_HANDLE_STMT, statement, "fetching rows in blocks");
    check(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_HANDLE_STMT,
          statement, "fetching rows in blocks");

    std::vector<BoundColumn> bound(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // One extra unit holds the terminator the driver appends: varchar(60) gets 61 units, which
        // is 122 bytes per row with 2-byte SQLWCHAR.
        const auto units = columns[i].size + 1;
        bound[i].valueBytes = static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
        bound[i].values.resize(units * kRowsPerBlock);
        bound[i].indicators.resize(kRowsPerBlock);
        check(SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_WCHAR,
                         bound[i].values.data(), bound[i].valueBytes, bound[i].indicators.data()),
              SQL_HANDLE_STMT, statement, "binding a column");
    }

    std::vector<Row> rows;
    for (;;) {
        ++RunCosts().fetches;
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) break;
        check(rc, SQL_HANDLE_STMT, statement, "fetching rows");
        for (SQLULEN row = 0; row < fetched; ++row) {
            Row values;
            values.reserve(columns.size());
            for (const BoundColumn& column : bound) {
                const SQLLEN indicator = column.indicators[row];
                if (indicator == SQL_NULL_DATA) {
                    values.emplace_back();
                    continue;
                }
                // An indicator reaching valueBytes means the value and its terminator did not fit,
                // so the value was cut. With 122 bytes, 60 characters (120 bytes) pass and 61
                // (122) fail.
                if (indicator == SQL_NO_TOTAL || indicator >= column.valueBytes)
                    return std::nullopt;
                // valueBytes / 2 is the row stride in units, which is size + 1.
                const auto* text =
                    column.values.data() + row * static_cast<SQLULEN>(column.valueBytes / 2);
                values.emplace_back(
                    textOf(text, static_cast<qsizetype>(indicator / SQLLEN(sizeof(SQLWCHAR)))));
            }
            rows.push_back(std::move(values));
        }
    }
    return rows;
}

}  // namespace db::odbc
