#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "db/MdbApi.h"
#include "db/Value.h"

namespace db {

// One column of the row that libmdb has just fetched, as a db::Value. field is the column's part
// of the row on the handle's current page (from mdb_crack_row); boundText is what libmdb's
// column binding made of it. Throws db::Error naming fileName and the column when the stored
// value is damaged or of a kind this reader does not handle.
Value mdbColumnValue(const MdbHandle& mdb, const MdbColumn& column, const MdbField& field,
                     const char* boundText, const QString& fileName);

// A date-time as Access stores it: days since 1899-12-30, the fraction being the time of day
// (also for dates before that day, where the whole part is negative). Rounded to the
// millisecond. No value outside the years 100 to 9999, the range Access accepts.
std::optional<QDateTime> jetDateTime(double days);

}  // namespace db
