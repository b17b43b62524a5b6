/*
 * Runs bankdir::Main end to end against the test server, with a callback standing in for loading
 * the main window; the fixture counts how often it is called and boxes_.shown lists each message
 * box. The tests check where the system code comes from and that the server connection is open
 * before the window appears. They also check that each start failure ends in exactly one box
 * naming its cause, and that ReleaseGlobalObjects drops the global objects it holds.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "StartupFixture.h"
#include "db/Error.h"
#include "startup/Globals.h"
#include "startup/ServerConnections.h"
#include "startup/mduStart.h"
#include "support/TestServer.h"

namespace {

using namespace startuptest;

// Main on the test server: no Server.ini, so start-up takes the built-in login without a
// server name, which the driver resolves through PGHOST.
class MainTest : public StartupTest {
  protected:
    int runMain(const QStringList& switches) {
        return bankdir::Main(QStringList{"abanking-update"} + switches,
                             [this] { ++windowsShown_; });
    }

    // Members are built in declaration order, so lockDir_ exists before lockFolder_ takes its
    // path, and PGHOST is set before any test body calls Main.
    QTemporaryDir lockDir_;
    ScopedEnvironment lockFolder_{"ABANKING_LOCK_DIR", lockDir_.path().toLocal8Bit()};
    ScopedEnvironment defaultServer_{"PGHOST", testsupport::serverHost().toLatin1()};
    int windowsShown_ = 0;
};

struct SystemCodeCase {
    const char* name;
    QStringList arguments;
    const char* systemCode;
};

void PrintTo(const SystemCodeCase& c, std::ostream* out) {
    *out << c.name;
}

class SystemCodeTest : public MainTest, public testing::WithParamInterface<SystemCodeCase> {};

// Every row must start quietly: status 0, NoScreenAdjust set, exactly one window and no message
// box.
TEST_P(SystemCodeTest, ComesFromTheFirstSwitch) {
    EXPECT_EQ(runMain(GetParam().arguments), 0);
    EXPECT_EQ(bankdir::SystemCode, GetParam().systemCode);
    EXPECT_TRUE(bankdir::NoScreenAdjust);
    EXPECT_EQ(windowsShown_, 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

// A plain word is skipped, and the first "/" switch gives the code without its slash, in its own
// letter case. An empty "/" or no switch at all gives KO, and later switches never count.
const SystemCodeCase kSystemCodeCases[] = {
    {"NoArguments", {}, "KO"},
    {"FirstSwitchWins", {"abc", "/def", "/ghi"}, "def"},
    {"KeepsLetterCase", {"/Xy"}, "Xy"},
    {"EmptySwitchGivesDefault", {"/", "/later"}, "KO"},
    {"NoSwitchGivesDefault", {"abc"}, "KO"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SystemCodeTest, testing::ValuesIn(kSystemCodeCases),
                         [](const testing::TestParamInfo<SystemCodeCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(MainTest, OpensTheServerConnectionBeforeShowingTheWindow) {
    bool openWhenShown = false;
    const int status = bankdir::Main({"abanking-update"}, [&] {
        openWhenShown =
            bankdir::ServerConnection && bankdir::ServerConnection->State() == db::adStateOpen;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(openWhenShown);
    EXPECT_TRUE(bankdir::UseBuiltInLogin);
}

TEST_F(MainTest, StartFailureIsReportedWithNumberAndDescription) {
    // Built after the fixture's members, this replaces the PGHOST they set, so the driver reaches
    // no server and the start fails before any window.
    const ScopedEnvironment noServer("PGHOST", "/nonexistent-server-folder");

    EXPECT_NE(runMain({}), 0);
    EXPECT_EQ(windowsShown_, 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const QString& text = boxes_.shown[0].text;
    EXPECT_TRUE(text.contains(QString::number(db::Error::kDriverFailure))) << text.toStdString();
    EXPECT_TRUE(text.contains("nonexistent-server-folder")) << text.toStdString();
}

TEST_F(MainTest, WindowLoadFailureEndsTheStartToo) {
    // An exception thrown while the window loads ends the start like any other failure: a non-zero
    // status and one box with the error's number and description.
    const int status = bankdir::Main({"abanking-update"}, [] {
        throw db::Error(db::Error::kNotFound, "Item cannot be found.");
    });
    EXPECT_NE(status, 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains("3265"));
    EXPECT_TRUE(boxes_.shown[0].text.contains("Item cannot be found."));
}

// What becomes of the shipped DATA/logins.ini, and what the start's report says.
struct LoginSettingsCase {
    const char* name;
    void (*spoil)(const QString& path);
    const char* report;
};

void PrintTo(const LoginSettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class LoginSettingsFailureTest : public MainTest,
                                 public testing::WithParamInterface<LoginSettingsCase> {};

TEST_P(LoginSettingsFailureTest, EndsTheStartSayingWhatIsWrong) {
    // The fixture's data folder holds a shipped logins.ini, which must exist to be removed; spoil
    // then puts the row's obstacle in its place. The report must follow the path directly.
    const QString path = dataFolder() + "/logins.ini";
    ASSERT_TRUE(QFile::remove(path));
    GetParam().spoil(path);

    EXPECT_NE(runMain({}), 0);
    EXPECT_EQ(windowsShown_, 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(path + GetParam().report))
        << boxes_.shown[0].text.toStdString();
}

const LoginSettingsCase kLoginSettingsCases[] = {
    {"Missing", [](const QString&) {}, " is missing."},
    {"Unreadable", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
     " is unreadable: it is not a regular file."},
    {"UnbalancedQuote",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("[DefaultLogin]\r\nLogin=KOS\r\nPassword=\"SECRET\r\n");
     },
     ", line 3: the value of Password opens a double quote"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoginSettingsFailureTest, testing::ValuesIn(kLoginSettingsCases),
                         [](const testing::TestParamInfo<LoginSettingsCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(MainTest, ReleaseGlobalObjectsClosesAndDropsTheCompanyConnection) {
    bankdir::OpenCompanyConnection(testsupport::serverHost(), "Master");
    // Holding its own copy of the pointer keeps the connection object alive after the global is
    // reset, so its closed state can still be checked.
    const db::ConnectionPtr company = bankdir::CompanyConnection;
    ASSERT_EQ(company->State(), db::adStateOpen);
    bankdir::SharedObject = std::make_shared<int>(1);

    bankdir::ReleaseGlobalObjects();
    EXPECT_EQ(bankdir::CompanyConnection, nullptr);
    EXPECT_EQ(company->State(), db::adStateClosed);
    EXPECT_EQ(bankdir::SharedObject, nullptr);

    bankdir::ReleaseGlobalObjects();  // nothing held: nothing to do
    EXPECT_EQ(bankdir::CompanyConnection, nullptr);
}

}  // namespace
