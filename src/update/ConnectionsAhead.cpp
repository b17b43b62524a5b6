/*
 * Keeps a queue of asynchronous logins keyed by company index. Each login waits for the previous
 * one through a chain of shared futures, so only one login runs at a time. fill appends logins
 * under the mutex; take removes one and waits for it, or logs in directly when none was queued.
 */
#include "update/ConnectionsAhead.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "startup/ServerConnections.h"

namespace bankdir {

ConnectionsAhead::ConnectionsAhead(QString server, QStringList databases, std::size_t depth)
    : server_(std::move(server)), databases_(std::move(databases)), depth_(depth) {}

std::optional<db::Error> ConnectionsAhead::logIn(const QString& database,
                                                 db::ConnectionPtr& target) {
    {
        const std::lock_guard lock(mutex_);
        if (unreachable_)
            return unreachable_->withDescription(
                QStringLiteral("Not tried: an earlier login found the server unreachable (%1)")
                    .arg(unreachable_->description()));
    }
    std::optional<db::Error> failure = OpenCompanyConnectionQuietly(target, server_, database);
    if (failure && db::IsServerUnreachable(*failure)) {
        const std::lock_guard lock(mutex_);
        // Only the first unreachable failure is kept, so every later message cites that same
        // cause.
        if (!unreachable_) unreachable_ = failure;
    }
    return failure;
}

void ConnectionsAhead::fill() {
    const std::lock_guard lock(mutex_);
    while (ahead_.size() < depth_ && next_ < static_cast<std::size_t>(databases_.size())) {
        const std::size_t index = next_++;
        const QString& database = databases_[static_cast<qsizetype>(index)];
        // A company without a database uses up a place in next_ but never takes one in ahead_.
        if (database.isEmpty()) continue;
        auto done = std::make_shared<std::promise<void>>();
        // Makes this login's future the one the next login waits for, and keeps the previous one
        // for this login to wait on.
        std::shared_future<void> before = std::exchange(lastLoginDone_, done->get_future().share());
        ahead_.emplace_back(index, std::async(std::launch::async, [this, database, before, done] {
                                // Tells the next login that this one has ended, however it ends.
                                struct Ended {
                                    std::shared_ptr<std::promise<void>> done;
                                    // Runs even when logIn throws, so the following login never
                                    // waits forever.
                                    ~Ended() { done->set_value(); }
                                } const ended{done};
                                if (before.valid()) before.wait();
                                Opened opened;
                                opened.failure = logIn(database, opened.connection);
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
            // A company taken without a queued login moves next_ past it, so fill never starts a
            // login for it afterwards.
            next_ = std::max(next_, index + 1);
        }
    }
    if (!login.valid()) return logIn(databases_[static_cast<qsizetype>(index)], target);
    Opened opened = login.get();
    target = std::move(opened.connection);
    return opened.failure;
}

}  // namespace bankdir
