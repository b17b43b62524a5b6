#include "db/Watchdog.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace db {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRepeat = std::chrono::milliseconds(100);

// The one thread of the process that runs the actions of expired watches.
class Watchdog {
  public:
    // Never destroyed: connections held by the program's variables are closed at exit, after
    // every function-local static made later than they were is gone, and their close is watched
    // too. The thread ends with the process.
    static Watchdog& instance() {
        static Watchdog& watchdog = *new Watchdog;  // NOLINT(cppcoreguidelines-owning-memory)
        return watchdog;
    }

    std::uint64_t start(Clock::time_point deadline, std::function<void()> onExpiry) {
        const std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        watches_.emplace(id, Entry{deadline, std::move(onExpiry), false});
        wake_.notify_one();
        return id;
    }

    // Actions run with the mutex held, so once this returns, the action of id is not running.
    bool end(std::uint64_t id) {
        const std::lock_guard lock(mutex_);
        const auto found = watches_.find(id);
        const bool expired = found->second.expired;
        watches_.erase(found);
        return expired;
    }

    void restart(std::uint64_t id, Clock::time_point deadline) {
        const std::lock_guard lock(mutex_);
        const auto found = watches_.find(id);
        if (found == watches_.end() || found->second.expired) return;
        found->second.next = deadline;
        wake_.notify_one();
    }

    ~Watchdog() = delete;
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    struct Entry {
        Clock::time_point next;
        std::function<void()> onExpiry;
        bool expired;
    };

    Watchdog() : thread_([this] { run(); }) {}

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto next = Clock::time_point::max();
            for (const auto& [id, entry] : watches_) next = std::min(next, entry.next);
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
            const auto now = Clock::now();
            for (auto& [id, entry] : watches_) {
                if (entry.next > now) continue;
                entry.onExpiry();
                entry.expired = true;
                entry.next = now + kRepeat;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Entry> watches_;
    std::uint64_t lastId_ = 0;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

Watch::Watch(std::chrono::steady_clock::duration limit, std::function<void()> onExpiry)
    : id_(Watchdog::instance().start(Clock::now() + limit, std::move(onExpiry))) {}

Watch::~Watch() {
    end();
}

bool Watch::end() {
    if (!ended_) {
        expired_ = Watchdog::instance().end(id_);
        ended_ = true;
    }
    return expired_;
}

void Watch::restart(std::chrono::steady_clock::duration limit) {
    if (!ended_) Watchdog::instance().restart(id_, Clock::now() + limit);
}

}  // namespace db
