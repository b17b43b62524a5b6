#pragma once

#include <QString>

#include "db/MdbApi.h"

namespace db {

// Checks the column definitions of table, read from the Access file fileName, before any row
// is read through them: libmdb takes them as stored, and a damaged definition reads every row
// wrong without a sign (two columns swapped, a column read from another's place). Throws
// db::Error naming the file, the table and the column when a column's number or its place in
// a row repeats another column's or falls outside the row, or its length does not fit its kind.
void checkColumnDefinitions(const MdbTableDef& table, const QString& fileName,
                            const QString& tableName);

}  // namespace db
