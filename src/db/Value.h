#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace db {

// One value read from or written to a database: null, text, a whole number, a floating-point
// number or a date-time. toText() is the one conversion to text used wherever the program
// needs a value "as text".
class Value {
  public:
    enum class Kind { Null, Text, Integer, Real, DateTime };

    Value() = default;                               // null
    Value(QString text) : data_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    Value(const char* text) : data_(QString::fromUtf8(text)) {}  // NOLINT
    Value(std::int64_t number) : data_(number) {}                // NOLINT
    Value(int number) : data_(std::int64_t{number}) {}           // NOLINT
    Value(double number) : data_(number) {}                      // NOLINT
    Value(QDateTime moment) : data_(std::move(moment)) {}        // NOLINT

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(data_.index()); }
    [[nodiscard]] bool isNull() const { return kind() == Kind::Null; }

    // Text form: null gives empty text; whole numbers in decimal; floating point with up to
    // 15 significant digits (12345, 2.5, 0.1, -1E+20); date-times as "yyyy/MM/dd HH:mm:ss" (24-hour
    // clock), the date alone at midnight.
    [[nodiscard]] QString toText() const;

    // The exact content, for callers that need the typed value.
    [[nodiscard]] const QString* text() const { return std::get_if<QString>(&data_); }
    [[nodiscard]] const std::int64_t* integer() const { return std::get_if<std::int64_t>(&data_); }
    [[nodiscard]] const double* real() const { return std::get_if<double>(&data_); }
    [[nodiscard]] const QDateTime* dateTime() const { return std::get_if<QDateTime>(&data_); }

    friend bool operator==(const Value&, const Value&) = default;

  private:
    std::variant<std::monostate, QString, std::int64_t, double, QDateTime> data_;
};

// The floating-point text form on its own (used by toText and by callers formatting numbers).
QString formatReal(double number);

}  // namespace db
