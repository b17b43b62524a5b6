#pragma once

#include <QString>
#include <stdexcept>
#include <utility>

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
    static constexpr int kTimedOut = -2147217871;       // a time limit passed without an answer
    static constexpr int kCancelled = 3712;             // the run was asked to stop

    // sqlState is the driver's five-character SQLSTATE of the first diagnostic, when a driver
    // reported the failure.
    Error(int number, const QString& description, QString sqlState = {})
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description),
          sqlState_(std::move(sqlState)) {}

    [[nodiscard]] int number() const { return number_; }
    [[nodiscard]] const QString& description() const { return description_; }
    [[nodiscard]] const QString& sqlState() const { return sqlState_; }

    // The same failure told with another description.
    [[nodiscard]] Error withDescription(const QString& description) const {
        return {number_, description, sqlState_};
    }

  private:
    int number_;
    QString description_;
    QString sqlState_;
};

// Whether a failed connection attempt never reached a server that answered: refused, timed out,
// unknown host. A server that answered (no such database, login refused) is not unreachable.
bool IsServerUnreachable(const Error& failure);

// Whether a statement was cancelled because it ran out of its time limit, waiting for a lock
// included.
bool IsTimeLimitExceeded(const Error& failure);

// Whether the server ended a transaction to break a deadlock (or a serialization conflict): the
// same work may well succeed when it is tried again.
bool IsDeadlockVictim(const Error& failure);

}  // namespace db
