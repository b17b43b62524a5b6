// GoogleTest reports every test of a suite whose SetUpTestSuite failed as "[  SKIPPED ]", and
// CTest counts that as skipped, not failed: a broken fixture (say, a test database that could
// not be made) would pass the run. This listener ends such a program with a failure before the
// first of those tests is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

class SuiteSetUpFailureEndsTheRun : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite == nullptr || !suite->ad_hoc_test_result().Failed()) return;
        std::printf("[  FAILED  ] %s: SetUpTestSuite failed, so %s and the rest did not run\n",
                    test.test_suite_name(), test.name());
        std::fflush(nullptr);
        std::_Exit(1);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetUpFailureEndsTheRun);
    return true;
}();

}  // namespace
}  // namespace testsupport
