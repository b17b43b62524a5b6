#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace bankdir {

// The date that text names, or nothing. Accepted: year/month/day and year-month-day with a
// four-digit year and one- or two-digit month and day (2026/1/5, 2026-01-05), optionally
// followed by a time of day (hh:mm or hh:mm:ss), with blanks around.
std::optional<QDate> ParseDateText(const QString& text);

// A date written as "yyyy/mm/dd": 2026/01/05.
QString FormatDateText(const QDate& date);

}  // namespace bankdir
