#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "db/Connection.h"
#include "db/Error.h"

namespace bankdir {

// Logins into the companies of a run without a person, made ahead of the companies' turns in
// threads of their own, so that the run seldom waits for a login: up to depth of them are under
// way or done and not yet taken, in the order of the company list. They are made one after
// another (logins take turns anyway), and once one has found the server unreachable no further
// login is tried: each then fails at once with that cause, so that a server gone away ends the
// run after one login time-out, not one per job. Failures are returned, never shown. Several
// threads may use it at once.
class ConnectionsAhead {
  public:
    // databases: each company's database in list order, empty for a company not logged into.
    ConnectionsAhead(QString server, QStringList databases, std::size_t depth);
    // Waits for the logins still under way; the connections not taken are closed.
    ~ConnectionsAhead() = default;
    ConnectionsAhead(const ConnectionsAhead&) = delete;
    ConnectionsAhead& operator=(const ConnectionsAhead&) = delete;

    // Starts the logins of the next companies, up to depth ahead.
    void fill();
    // The connection of company index, into target: the one logged into ahead, or else one
    // opened now (and that company is no longer logged into ahead). Returns why it did not open.
    std::optional<db::Error> take(std::size_t index, db::ConnectionPtr& target);

  private:
    struct Opened {
        db::ConnectionPtr connection;
        std::optional<db::Error> failure;
    };

    // Logs into database, into target, unless the server has been found unreachable.
    std::optional<db::Error> logIn(const QString& database, db::ConnectionPtr& target);

    const QString server_;
    const QStringList databases_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::size_t next_ = 0;                    // the first company whose login was not started
    std::optional<db::Error> unreachable_;    // what found the server unreachable, once it has
    std::shared_future<void> lastLoginDone_;  // ready when the login started last has ended
    // Declared last: its logins, which use the members above, end before they go.
    std::deque<std::pair<std::size_t, std::future<Opened>>> ahead_;
};

}  // namespace bankdir
