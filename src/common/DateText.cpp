/*
 * Turns date text into a QDate and back. Parsing matches the whole text against one pattern,
 * builds the date from the captured year, month and day, and only checks any time of day for
 * validity. Formatting writes the slash form with month and day padded to two digits.
 */
#include "common/DateText.h"

#include <QRegularExpression>
#include <QTime>

namespace bankdir {

std::optional<QDate> ParseDateText(const QString& text) {
    // The back-reference \2 makes the second separator repeat the first, so 2026/01-05 fails to
    // match.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([0-9]{4})([/-])([0-9]{1,2})\2([0-9]{1,2})(?:\s+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The time is checked and then dropped: 2026/1/5 25:00 gives nothing, while 2026/1/5 14:03
    // gives 5 January 2026. A missing seconds group reads as 0.
    if (match.hasCaptured(5) &&
        !QTime::isValid(match.captured(5).toInt(), match.captured(6).toInt(),
                        match.captured(7).toInt())) {
        return std::nullopt;
    }
    return date;
}

QString FormatDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace bankdir
