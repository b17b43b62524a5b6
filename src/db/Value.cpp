#include "db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace db {

namespace {

// Exponent form below 1E-04, as the platform writes floating-point numbers.
constexpr int kSmallestPlainExponent = -4;
// Exponent form from 1E+15 (double) and 1E+07 (single) on: the digits each type holds.
constexpr int kRealPlainDigits = 15;
constexpr int kSinglePlainDigits = 7;

// A number from its text in exponent form ("-1.2500e+03"): trailing zeros of the digits
// dropped, then written plainly ("-1250") or, when the exponent is outside the plain range,
// as "-1.25E+03".
QString layOut(const char* scientific, int plainDigits) {
    QString mantissa = QString::fromLatin1(scientific);
    const auto exponentAt = mantissa.indexOf(QLatin1Char('e'));
    const int exponent = std::atoi(scientific + exponentAt + 1);
    mantissa.truncate(exponentAt);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    QString digits = mantissa.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

    QString text = negative ? QStringLiteral("-") : QString();
    if (exponent < kSmallestPlainExponent || exponent >= plainDigits) {
        text += digits.left(1);
        if (digits.size() > 1) text += QLatin1Char('.') + digits.mid(1);
        return text + QString::asprintf("E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    if (exponent < 0) return text + QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    const qsizetype wholeDigits = exponent + 1;
    if (digits.size() <= wholeDigits)
        return text + digits + QString(wholeDigits - digits.size(), u'0');
    return text + digits.left(wholeDigits) + QLatin1Char('.') + digits.mid(wholeDigits);
}

// digits as a plain decimal number without superfluous zeros ("007.500" gives "7.5", "-0.00"
// gives "0"); empty text when digits is not an optional sign, digits and an optional fraction.
QString plainDecimal(const QString& digits) {
    qsizetype at = 0;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+'))) at = 1;
    QString whole;
    QString fraction;
    bool inFraction = false;
    for (; at < digits.size(); ++at) {
        const QChar c = digits[at];
        if (c == QLatin1Char('.') && !inFraction) {
            inFraction = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (inFraction ? fraction : whole) += c;
        } else {
            return {};
        }
    }
    if (whole.isEmpty() && fraction.isEmpty()) return {};
    while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (whole.isEmpty() && fraction.isEmpty()) return QStringLiteral("0");
    QString text = negative ? QStringLiteral("-") : QString();
    text += whole.isEmpty() ? QStringLiteral("0") : whole;
    return fraction.isEmpty() ? text : text + QLatin1Char('.') + fraction;
}

}  // namespace

QString formatReal(double number) {
    if (number == 0.0) return QStringLiteral("0");
    if (!std::isfinite(number)) return QString::number(number);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", kRealPlainDigits - 1, number);
    return layOut(buffer, kRealPlainDigits);
}

QString formatSingle(float number) {
    if (number == 0.0F) return QStringLiteral("0");
    if (!std::isfinite(number)) return QString::number(static_cast<double>(number));
    // The shortest digits that read back as the same single-precision number.
    char buffer[40] = {};
    std::to_chars(buffer, buffer + sizeof buffer - 1, number, std::chars_format::scientific);
    return layOut(buffer, kSinglePlainDigits);
}

std::optional<Value> Value::decimal(const QString& digits) {
    QString plain = plainDecimal(digits);
    if (plain.isEmpty()) return std::nullopt;
    return Value(std::move(plain));
}

QString Value::toText() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Text:
            return *text();
        case Kind::Boolean:
            return *boolean() ? QStringLiteral("True") : QStringLiteral("False");
        case Kind::Integer:
            return QString::number(*integer());
        case Kind::Single:
            return formatSingle(*single());
        case Kind::Real:
            return formatReal(*real());
        case Kind::DateTime: {
            const QDateTime& moment = *dateTime();
            if (moment.time() == QTime(0, 0)) return moment.toString(QStringLiteral("yyyy/MM/dd"));
            return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        }
        case Kind::Binary:
            return QString::fromLatin1(bytes()->toHex().toUpper());
    }
    return {};
}

}  // namespace db
