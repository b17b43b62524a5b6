#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace db {

// One value read from or written to a database: null, text, a yes/no, a whole number, a
// single- or double-precision floating-point number, a date-time or bytes. toText() is the one
// conversion to text used wherever the program needs a value "as text".
class Value {
  public:
    enum class Kind { Null, Text, Boolean, Integer, Single, Real, DateTime, Binary };

    Value() = default;                               // null
    Value(QString text) : data_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    Value(const char* text) : data_(QString::fromUtf8(text)) {}  // NOLINT
    explicit Value(bool yes) : data_(yes) {}
    Value(std::int64_t number) : data_(number) {}       // NOLINT
    Value(int number) : data_(std::int64_t{number}) {}  // NOLINT
    explicit Value(float number) : data_(number) {}
    Value(double number) : data_(number) {}                           // NOLINT
    Value(QDateTime moment) : data_(Moment{std::move(moment), 0}) {}  // NOLINT
    // A date-time with the nanoseconds below its millisecond (0 to 999,999), as SQL Server's
    // datetime2 keeps them.
    Value(QDateTime moment, std::uint32_t subMillisecondNanoseconds)
        : data_(Moment{std::move(moment), subMillisecondNanoseconds}) {}
    explicit Value(QByteArray bytes) : data_(std::move(bytes)) {}

    // An exact decimal number (currency, decimal, numeric) given as its decimal text, e.g. the
    // driver's "12.5000": kept exactly, as text without superfluous zeros ("12.5", "0"), so no
    // digit is lost to a floating-point number. No value when digits is not an optional sign,
    // digits and an optional fraction.
    static std::optional<Value> decimal(const QString& digits);

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(data_.index()); }
    [[nodiscard]] bool isNull() const { return kind() == Kind::Null; }

    // Text form: null gives empty text; a yes/no "True" or "False"; whole numbers in decimal;
    // single precision with the fewest digits that read back as the same number (1.1, 0.05);
    // double precision with up to 15 significant digits (12345, 2.5, 0.1); both in exponent
    // form below 1E-04 and from 1E+07 (single) or 1E+15 (double) on (-1E+20, 1E-05); date-times
    // as "yyyy/MM/dd HH:mm:ss" (24-hour clock), the date alone at midnight; bytes as upper-case
    // hexadecimal digits, two per byte (as SQL Server converts binary to text).
    [[nodiscard]] QString toText() const;

    // The exact content, for callers that need the typed value.
    [[nodiscard]] const QString* text() const { return std::get_if<QString>(&data_); }
    [[nodiscard]] const bool* boolean() const { return std::get_if<bool>(&data_); }
    [[nodiscard]] const std::int64_t* integer() const { return std::get_if<std::int64_t>(&data_); }
    [[nodiscard]] const float* single() const { return std::get_if<float>(&data_); }
    [[nodiscard]] const double* real() const { return std::get_if<double>(&data_); }
    [[nodiscard]] const QDateTime* dateTime() const {
        const auto* moment = std::get_if<Moment>(&data_);
        return moment != nullptr ? &moment->dateTime : nullptr;
    }
    // The nanoseconds of a date-time below its millisecond; 0 for every other kind.
    [[nodiscard]] std::uint32_t subMillisecondNanoseconds() const {
        const auto* moment = std::get_if<Moment>(&data_);
        return moment != nullptr ? moment->subMillisecondNanoseconds : 0;
    }
    [[nodiscard]] const QByteArray* bytes() const { return std::get_if<QByteArray>(&data_); }

    friend bool operator==(const Value&, const Value&) = default;

  private:
    struct Moment {
        QDateTime dateTime;  // to the millisecond
        std::uint32_t subMillisecondNanoseconds;
        friend bool operator==(const Moment&, const Moment&) = default;
    };
    std::variant<std::monostate, QString, bool, std::int64_t, float, double, Moment, QByteArray>
        data_;
};

// The floating-point text forms on their own (used by toText and by callers formatting numbers).
QString formatReal(double number);
QString formatSingle(float number);

}  // namespace db
