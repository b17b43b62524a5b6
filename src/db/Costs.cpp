/*
 * Keeps the run-wide cost counters: atomic statement and fetch counts, and per-phase nanoseconds
 * in a vector guarded by a mutex, so phases ending on several threads can add at once. RunCosts
 * hands out one shared instance, created on its first call.
 */
#include "db/Costs.h"

#include <algorithm>

namespace db {

void Costs::Reset() {
    statements = 0;
    fetches = 0;
    // The counters are atomic and need no lock; only the phase list does.
    const std::lock_guard lock(mutex_);
    nanosecondsByPhase_.clear();
}

void Costs::AddTime(const QString& phase, std::int64_t nanoseconds) {
    const std::lock_guard lock(mutex_);
    // A linear search, which keeps phases in order of first use.
    const auto found = std::find_if(nanosecondsByPhase_.begin(), nanosecondsByPhase_.end(),
                                    [&](const auto& entry) { return entry.first == phase; });
    if (found == nanosecondsByPhase_.end())
        nanosecondsByPhase_.emplace_back(phase, nanoseconds);
    else
        found->second += nanoseconds;
}

std::vector<std::pair<QString, std::int64_t>> Costs::Phases() const {
    const std::lock_guard lock(mutex_);
    return nanosecondsByPhase_;
}

Costs& RunCosts() {
    static Costs costs;
    return costs;
}

}  // namespace db
