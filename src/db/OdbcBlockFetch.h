#pragma once

#include <sql.h>

#include <optional>
#include <vector>

#include "db/Backend.h"
#include "db/OdbcParameters.h"

namespace db::odbc {

// Whether the rows of a result with these columns can be fetched in blocks: every column holds
// text of a declared size (varchar(60), nvarchar(120), ...), read as text.
bool CanFetchInBlocks(const std::vector<ColumnType>& columns,
                      const std::vector<SQLSMALLINT>& readingTypes);

// Every row of statement's executed result, fetched a block of rows at a time into bound
// buffers (one driver call per block instead of one per value; the driver may also ask the
// server for a block at a time). Text is taken as the driver gives it. No rows when a value is
// longer than the size its column declared (a driver may declare a guess for text of no
// declared size): the caller then reads the result again, value by value.
std::optional<std::vector<Row>> FetchInBlocks(SQLHSTMT statement,
                                              const std::vector<ColumnType>& columns);

}  // namespace db::odbc
