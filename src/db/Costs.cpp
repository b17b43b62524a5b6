#include "db/Costs.h"

#include <algorithm>

namespace db {

void Costs::AddTime(const QString& phase, std::int64_t nanoseconds) {
    const auto found = std::find_if(nanosecondsByPhase.begin(), nanosecondsByPhase.end(),
                                    [&](const auto& entry) { return entry.first == phase; });
    if (found == nanosecondsByPhase.end())
        nanosecondsByPhase.emplace_back(phase, nanoseconds);
    else
        found->second += nanoseconds;
}

Costs& RunCosts() {
    static Costs costs;
    return costs;
}

}  // namespace db
