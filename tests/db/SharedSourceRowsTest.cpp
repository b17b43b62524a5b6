#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "db/OdbcTextBlock.h"

namespace {

// Workers of a parallel run fill their statements' buffers from one set of source rows at the
// same time. Texts that Qt keeps as static data (literals, empty and null texts) must be read
// without being reallocated, or two workers free each other's copies. The race check runs this
// under valgrind's helgrind (tests/race-check), which sees such a race whatever the timing.
TEST(SharedSourceRows, TwoWorkersFillBlocksFromTheSameRows) {
    constexpr std::size_t kColumns = 3;
    constexpr std::size_t kRows = 64;
    std::vector<std::vector<db::Value>> rows;
    for (std::size_t row = 0; row < kRows; ++row)
        rows.push_back({db::Value(QStringLiteral("True")), db::Value(QString()),
                        db::Value(QString::number(row))});
    const auto& shared = rows;

    std::latch start(2);
    const auto fillAll = [&] {
        db::odbc::TextBlock block(shared, kColumns, kRows);
        start.arrive_and_wait();
        block.fill(0, kRows);
    };
    std::thread first(fillAll);
    std::thread second(fillAll);
    first.join();
    second.join();

    // The rows are as they were.
    for (std::size_t row = 0; row < kRows; ++row) {
        EXPECT_EQ(*rows[row][0].text(), QStringLiteral("True"));
        EXPECT_TRUE(rows[row][1].text()->isEmpty());
        EXPECT_EQ(*rows[row][2].text(), QString::number(row));
    }
}

}  // namespace
