#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>

#include "update/CompanyWorkers.h"

namespace {

using bankdir::CompanyResult;
using bankdir::CompanyWorkers;
using bankdir::ProcessedCompany;
using namespace std::chrono_literals;

ProcessedCompany Done(std::size_t index, bool serverUnreachable = false) {
    ProcessedCompany processed;
    processed.result.database = QString::number(index);
    processed.result.outcome =
        serverUnreachable ? CompanyResult::Outcome::Failed : CompanyResult::Outcome::Replaced;
    processed.serverUnreachable = serverUnreachable;
    return processed;
}

// Later companies that finish first still come out in list order, and no more companies are
// worked on at once than there are jobs.
TEST(CompanyWorkers, ResultsComeInListOrderWithAtMostJobsAtOnce) {
    constexpr std::size_t kCompanies = 12;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    CompanyWorkers workers(4, kCompanies, [&](std::size_t i) {
        const int now = ++running;
        for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kCompanies - i)));
        --running;
        return Done(i);
    });
    for (std::size_t i = 0; i < kCompanies; ++i) {
        const auto processed = workers.result(i);
        ASSERT_TRUE(processed.has_value()) << i;
        EXPECT_EQ(processed->result.database, QString::number(i));
    }
    EXPECT_GT(mostAtOnce, 1);
    EXPECT_LE(mostAtOnce, 4);
}

// Once a company finds the server unreachable, no further company starts; those already in
// progress finish and keep their results, the rest have none.
TEST(CompanyWorkers, NoCompanyStartsAfterTheServerWasFoundUnreachable) {
    constexpr std::size_t kCompanies = 10;
    std::latch firstThreeStarted(3);
    std::atomic<int> started = 0;
    CompanyWorkers workers(3, kCompanies, [&](std::size_t i) {
        ++started;
        firstThreeStarted.arrive_and_wait();
        if (i == 1) return Done(i, true);
        std::this_thread::sleep_for(30ms);
        return Done(i);
    });
    EXPECT_EQ(workers.result(0)->result.outcome, CompanyResult::Outcome::Replaced);
    EXPECT_TRUE(workers.result(1)->serverUnreachable);
    EXPECT_EQ(workers.result(2)->result.outcome, CompanyResult::Outcome::Replaced);
    for (std::size_t i = 3; i < kCompanies; ++i) EXPECT_FALSE(workers.result(i).has_value()) << i;
    EXPECT_EQ(started, 3);
}

// With one job every company is worked on by the caller, when its result is asked for, so a
// run in the window's thread keeps its order of events.
TEST(CompanyWorkers, OneJobWorksInTheCallersThreadWhenAsked) {
    std::vector<std::size_t> worked;
    const auto caller = std::this_thread::get_id();
    CompanyWorkers workers(1, 4, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        worked.push_back(i);
        return Done(i, i == 1);
    });
    EXPECT_TRUE(worked.empty());
    EXPECT_TRUE(workers.result(0).has_value());
    EXPECT_EQ(worked, std::vector<std::size_t>{0});
    EXPECT_TRUE(workers.result(1)->serverUnreachable);
    EXPECT_FALSE(workers.result(2).has_value());
    EXPECT_FALSE(workers.result(3).has_value());
    EXPECT_EQ(worked, (std::vector<std::size_t>{0, 1}));
}

// What a company's work throws reaches the caller with that company's result, and stops the
// run as an unreachable server does.
TEST(CompanyWorkers, AFailureOfTheWorkReachesTheCallerAndStopsTheRun) {
    std::atomic<int> started = 0;
    CompanyWorkers workers(2, 20, [&](std::size_t i) -> ProcessedCompany {
        ++started;
        if (i == 0) throw std::runtime_error("out of memory");
        std::this_thread::sleep_for(10ms);
        return Done(i);
    });
    EXPECT_THROW(workers.result(0), std::runtime_error);
    // The second thread may have taken one more company meanwhile, never the whole list.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(started, 3);
}

}  // namespace
