#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/Process.h"

// The built program, started as a user starts it, on a machine without a display: what it
// prints and how it ends before anything else starts.
namespace {

struct StartCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* output;  // in standard output; empty: nothing is printed there
    const char* error;   // in standard error; empty: nothing is printed there
    int errorLines;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramStartTest : public testing::TestWithParam<StartCase> {
  protected:
    // Neither a display nor Qt's platform choice, and a lock folder of the test's own.
    QProcessEnvironment withoutDisplay() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        return environment;
    }

    QTemporaryDir lockDir_;
};

TEST_P(ProgramStartTest, PrintsItsLineAndEndsWithItsStatus) {
    const StartCase& c = GetParam();
    const testsupport::Finished finished =
        testsupport::runProgram(ABANKING_TEST_PROGRAM, c.arguments, withoutDisplay());

    ASSERT_FALSE(finished.crashed) << testing::PrintToString(finished);
    EXPECT_EQ(finished.status, c.status) << testing::PrintToString(finished);
    EXPECT_EQ(finished.out.isEmpty(), *c.output == '\0') << finished.out.toStdString();
    EXPECT_TRUE(finished.out.contains(c.output)) << finished.out.toStdString();
    EXPECT_EQ(finished.err.isEmpty(), *c.error == '\0') << finished.err.toStdString();
    EXPECT_TRUE(finished.err.contains(c.error)) << finished.err.toStdString();
    EXPECT_EQ(finished.err.count('\n'), c.errorLines) << finished.err.toStdString();
    // Ended before the single-instance test, which would have left its lock file.
    EXPECT_TRUE(QDir(lockDir_.path()).isEmpty());
}

const StartCase kStartCases[] = {
    {"Help", {"--help"}, 0, "--unattended", "", 0},
    {"HelpShort", {"-h"}, 0, "Usage: abanking-update [options] [/SYSTEMCODE]", "", 0},
    {"HelpBesideOldSwitch", {"/KO", "--unattended", "--help"}, 0, "--version", "", 0},
    {"Version", {"--version"}, 0, "abanking-update " ABANKING_TEST_VERSION "\n", "", 0},
    {"VersionShort", {"-v"}, 0, "abanking-update " ABANKING_TEST_VERSION "\n", "", 0},
    // The error, then where to look for help.
    {"UnknownOption", {"--restart"}, 2, "", "Unknown option \"--restart\".", 2},
    {"UnknownOptionAfterOldSwitch", {"/KO", "--dry"}, 2, "", "Unknown option \"--dry\".", 2},
    {"ValueForFlag", {"--unattended=yes"}, 2, "", "--unattended", 2},
    {"WindowWithoutDisplay", {}, 2, "", "no display", 1},
    {"WindowWithoutDisplayNamesTheWayOut", {"/KO"}, 2, "", "--unattended runs without one", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramStartTest, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
