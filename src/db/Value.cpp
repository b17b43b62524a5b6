#include "db/Value.h"

#include <cmath>
#include <cstdio>

namespace db {

QString formatReal(double number) {
    if (number == 0.0) return QStringLiteral("0");
    if (!std::isfinite(number)) return QString::number(number);
    // Up to 15 significant digits; exponent form outside 1E-5 .. 1E+15 written as "1E+20".
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15G", number);
    QString text = QString::fromLatin1(buffer);
    const auto exponentAt = text.indexOf(QLatin1Char('E'));
    if (exponentAt < 0) return text;
    QString mantissa = text.left(exponentAt);
    const QString exponent = text.mid(exponentAt + 1);  // "+20", "-05"
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    return mantissa + QLatin1Char('E') + exponent;
}

QString Value::toText() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Text:
            return *text();
        case Kind::Integer:
            return QString::number(*integer());
        case Kind::Real:
            return formatReal(*real());
        case Kind::DateTime: {
            const QDateTime& moment = *dateTime();
            if (moment.time() == QTime(0, 0)) return moment.toString(QStringLiteral("yyyy/MM/dd"));
            return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        }
    }
    return {};
}

}  // namespace db
