#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// The one error type of the access layer and the platform layers: a number and a description.
// The description is what the operator reads; it never holds a password or a whole
// connection string.
class Error : public std::runtime_error {
  public:
    // Numbers the layer gives its own failures (the driver's failures carry kDriverFailure).
    static constexpr int kDriverFailure = -2147467259;  // generic provider failure
    static constexpr int kNotFound = 3265;              // field or item not found
    static constexpr int kClosed = 3704;                // operation not allowed when closed
    static constexpr int kBadArgument = 3001;           // argument of the wrong kind or value
    static constexpr int kUnsupported = 3251;           // operation the backend cannot do

    Error(int number, const QString& description)
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description) {}

    [[nodiscard]] int number() const { return number_; }
    [[nodiscard]] const QString& description() const { return description_; }

  private:
    int number_;
    QString description_;
};

}  // namespace db
