#include "update/ConnectionsAhead.h"

#include <algorithm>

#include "startup/ServerConnections.h"

namespace bankdir {

ConnectionsAhead::ConnectionsAhead(QString server, QStringList databases, std::size_t depth)
    : server_(std::move(server)), databases_(std::move(databases)), depth_(depth) {}

void ConnectionsAhead::fill() {
    const std::lock_guard lock(mutex_);
    while (ahead_.size() < depth_ && next_ < static_cast<std::size_t>(databases_.size())) {
        const std::size_t index = next_++;
        const QString& database = databases_[static_cast<qsizetype>(index)];
        if (database.isEmpty()) continue;
        ahead_.emplace_back(index, std::async(std::launch::async, [server = server_, database] {
                                Opened opened;
                                opened.failure = OpenCompanyConnectionQuietly(opened.connection,
                                                                              server, database);
                                return opened;
                            }));
    }
}

std::optional<db::Error> ConnectionsAhead::take(std::size_t index, db::ConnectionPtr& target) {
    std::future<Opened> login;
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(ahead_.begin(), ahead_.end(), [index](const auto& entry) {
            return entry.first == index;
        });
        if (found != ahead_.end()) {
            login = std::move(found->second);
            ahead_.erase(found);
        } else {
            next_ = std::max(next_, index + 1);
        }
    }
    if (!login.valid())
        return OpenCompanyConnectionQuietly(target, server_,
                                            databases_[static_cast<qsizetype>(index)]);
    Opened opened = login.get();
    target = std::move(opened.connection);
    return opened.failure;
}

}  // namespace bankdir
