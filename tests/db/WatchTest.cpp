#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/Watchdog.h"

namespace {

using namespace std::chrono_literals;

TEST(Watch, RunsPastItsLimitOnlyAndNeverAfterItEnds) {
    std::atomic<int> runs{0};
    db::Watch ended(10s, [&runs] { ++runs; });
    EXPECT_FALSE(ended.end());

    db::Watch expired(50ms, [&runs] { ++runs; });
    std::this_thread::sleep_for(600ms);
    // Past the limit it runs again at short intervals, until the watch ends.
    EXPECT_GE(runs.load(), 2);
    EXPECT_TRUE(expired.end());
    const int afterEnd = runs.load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(runs.load(), afterEnd);
    EXPECT_TRUE(expired.end());
}

}  // namespace
