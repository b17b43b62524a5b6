/*
 * Turns the double Access stores for a date-time into a QDateTime, or into no value when the
 * double is out of range.
 */
#include "db/MdbDate.h"

#include <cmath>

namespace db {

namespace {

constexpr qint64 kMillisecondsPerDay = 86'400'000;
constexpr double kFirstAccessDay = -657'434.0;  // 0100-01-01
constexpr double kLastAccessDay = 2'958'466.0;  // 10000-01-01, excluded

}  // namespace

std::optional<QDateTime> jetDateTime(double days) {
    if (!std::isfinite(days) || days < kFirstAccessDay || days >= kLastAccessDay) return {};
    double wholeDays = 0;
    // The fraction's absolute value is the time of day, also for negative days: -1.25 gives whole
    // day -1 (1899-12-29) and 0.25, which is 21,600,000 ms, or 06:00.
    const double fraction = std::fabs(std::modf(days, &wholeDays));
    qint64 milliseconds = std::llround(fraction * static_cast<double>(kMillisecondsPerDay));
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(wholeDays));
    if (milliseconds >= kMillisecondsPerDay) {  // rounded up to the next midnight
        date = date.addDays(1);
        milliseconds -= kMillisecondsPerDay;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds)));
}

}  // namespace db
