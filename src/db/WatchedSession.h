#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "db/Backend.h"

namespace db {

// The command time-out of the connection that owns a session, read when each call starts: it
// bounds starting and ending a transaction, and messages name it.
struct CommandTimeLimit {
    std::function<int()> seconds;
    std::function<QString()> name;
};

// Opens a session through login and keeps its time limits on the program's side too, for a
// server that stops answering without going away (a paused server, a frozen pooler, a dropped
// VPN link): the limits that the driver and the server keep need an answer from the server.
//
// When a limit passes, the session's TCP connections are shut down, so the driver's blocked call
// returns with a communication failure, whatever the driver; the session is then closed and
// every later call fails at once, and the server rolls back what was not committed when it sees
// the connection end. The failure says what did not finish within which limit.
// - The login is bounded by loginSeconds (0: no bound). The driver is given a few seconds more,
//   so a login that runs out always fails the same way, with SQLSTATE HYT00 (login time-out):
//   the server counts as unreachable.
// - Each statement is bounded by its own time-out, and starting and ending a transaction by
//   commandLimit, each a few seconds later than the driver and the server keep it, so that a
//   server that answers (a lock wait that ran out) is heard. The failure has SQLSTATE 08S01
//   (communication link failure).
// The sockets of a login are those opened while it is under way (logins through this function
// take turns); a session without TCP connections is not bounded by the program.
std::unique_ptr<Session> openWatchedSession(
    const std::function<std::unique_ptr<Session>(int driverLoginSeconds)>& login, int loginSeconds,
    const QString& target, CommandTimeLimit commandLimit);

}  // namespace db
