#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace db {

// A time limit kept by a thread of its own, for calls that block and cannot keep one
// themselves: when the limit passes, onExpiry runs on that thread, and again every tenth of a
// second until the watch ends (a call may open new connections while it is being stopped).
// onExpiry must be quick and must not throw.
class Watch {
  public:
    Watch(std::chrono::steady_clock::duration limit, std::function<void()> onExpiry);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Ends the watch; onExpiry is not running then and never runs again. Whether the limit
    // passed (onExpiry ran at least once).
    bool end();

    // Gives the watch limit from now on, for a call that has made progress; nothing when the
    // limit has passed already (onExpiry ran).
    void restart(std::chrono::steady_clock::duration limit);

  private:
    std::uint64_t id_ = 0;
    bool ended_ = false;
    bool expired_ = false;
};

}  // namespace db
