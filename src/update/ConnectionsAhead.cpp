#include "update/ConnectionsAhead.h"

#include "startup/ServerConnections.h"

namespace bankdir {

void ConnectionsAhead::openAhead(const QString& database) {
    if (ahead_.valid() && aheadFor_ == database) return;  // already under way
    aheadFor_ = database;
    if (database.isEmpty()) {
        ahead_ = {};
        return;
    }
    ahead_ = std::async(std::launch::async, [server = server_, database] {
        Opened opened;
        opened.failure = OpenCompanyConnectionQuietly(opened.connection, server, database);
        return opened;
    });
}

std::optional<db::Error> ConnectionsAhead::take(const QString& database,
                                                db::ConnectionPtr& target) {
    if (!ahead_.valid() || aheadFor_ != database)
        return OpenCompanyConnectionQuietly(target, server_, database);
    Opened opened = ahead_.get();
    target = std::move(opened.connection);
    return opened.failure;
}

}  // namespace bankdir
