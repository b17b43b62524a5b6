#pragma once

#include <QString>
#include <future>
#include <optional>

#include "db/Connection.h"
#include "db/Error.h"

namespace bankdir {

// Company connections opened one company ahead, in a thread of their own, so that a run without
// a person does not wait for each company's login: the next company's connection opens while the
// current company's rows are written. Failures are returned, never shown.
class ConnectionsAhead {
  public:
    explicit ConnectionsAhead(QString server) : server_(std::move(server)) {}
    // Waits for a connection still being opened; an unused one is closed.
    ~ConnectionsAhead() = default;
    ConnectionsAhead(const ConnectionsAhead&) = delete;
    ConnectionsAhead& operator=(const ConnectionsAhead&) = delete;

    // Starts opening database's connection (nothing for an empty name), in place of any opened
    // ahead before and not taken; asked again for the same database, changes nothing.
    void openAhead(const QString& database);
    // database's connection, into target: the one opened ahead when it was for database, else
    // opened now. Returns why it did not open.
    std::optional<db::Error> take(const QString& database, db::ConnectionPtr& target);

  private:
    struct Opened {
        db::ConnectionPtr connection;
        std::optional<db::Error> failure;
    };

    QString server_;
    QString aheadFor_;
    std::future<Opened> ahead_;
};

}  // namespace bankdir
