#pragma once

#include <QDateTime>
#include <optional>

namespace db {

// A date-time as Access stores it: days since 1899-12-30, the fraction being the time of day
// (also for dates before that day, where the whole part is negative). Rounded to the
// millisecond. No value outside the years 100 to 9999, the range Access accepts.
std::optional<QDateTime> jetDateTime(double days);

}  // namespace db
