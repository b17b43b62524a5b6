/*
 * Tests how the start-up, key and company connections are opened and which login each one uses.
 * ServerConnectionString is checked on its own for bracing values that could add a
 * connection-string key. OpenServerConnection reads Server.ini and logins.ini, tries the settings
 * or default login and falls back to the built-in login, setting the global UseBuiltInLogin. That
 * flag then decides the login of the later OpenKeyConnection and OpenCompanyConnection calls, so
 * it must run first. Failures are checked through thrown db::Error descriptions and the message
 * boxes recorded in boxes_. Each suite registers the logins it needs on the test server before its
 * tests run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include "ServerLogins.h"
#include "StartupFixture.h"
#include "db/Error.h"
#include "startup/Globals.h"
#include "startup/Logins.h"
#include "startup/ServerConnections.h"
#include "support/TestServer.h"

namespace {

using namespace startuptest;
using bankdir::CompanyConnection;
using bankdir::KeyConnection;
using bankdir::OpenCompanyConnection;
using bankdir::OpenKeyConnection;
using bankdir::OpenServerConnection;
using bankdir::ServerConnection;
using bankdir::UseBuiltInLogin;

// A login of the settings file that the test server accepts. Its password holds characters
// that would end or open a connection-string piece; it is upper case, as the settings reader
// hands values back.
const QString kFileLogin = QStringLiteral("kosfile");
// Holds ';', '}' and '{', the characters that the connection-string bracing in the tests below has
// to handle.
const QString kFilePassword = QStringLiteral("SE;CRET}{1");

// Values without special characters stay unbraced, and an empty value leaves "Server=" or "Pwd="
// with nothing after the '='.
TEST(ServerConnectionString, PlainValuesStandAsTheyAre) {
    EXPECT_EQ(bankdir::ServerConnectionString("SRV01", "kos", "PW", "Master"),
              "Driver={SQL Server};Server=SRV01;Uid=kos;Pwd=PW;Database=Master");
    EXPECT_EQ(bankdir::ServerConnectionString("", "KOSQW", "", "QWKO500001"),
              "Driver={SQL Server};Server=;Uid=KOSQW;Pwd=;Database=QWKO500001");
}

// A value is braced when it holds ';' or '}', starts with '{', or has a leading or trailing space;
// each '}' inside is doubled. For example, "a;b}c" becomes "{a;b}}c}", while "{p" becomes "{{p}"
// with its '{' left single. The database value with ";Server=elsewhere" stays one value.
TEST(ServerConnectionString, ValuesThatCouldAddAKeyAreBraced) {
    EXPECT_EQ(
        bankdir::ServerConnectionString("S", "u", "a;b}c", "QWKO500001;Server=elsewhere"),
        "Driver={SQL Server};Server=S;Uid=u;Pwd={a;b}}c};Database={QWKO500001;Server=elsewhere}");
    EXPECT_EQ(bankdir::ServerConnectionString(" S", "u ", "{p", "D"),
              "Driver={SQL Server};Server={ S};Uid={u };Pwd={{p};Database=D");
}

class ServerConnectionTest : public StartupTest {
  protected:
    // Runs once before the suite's tests, so the settings-file login exists on the server for all
    // of them.
    static void SetUpTestSuite() { addServerLogin(kFileLogin, kFilePassword); }

    // Start-up on the test server with the default login accepted.
    void startWithDefaultLogin() {
        // The fixture writes a Server.ini naming the test server, and the default login must then
        // be accepted, not the built-in one.
        writeServerIni(ServerNameLine());
        OpenServerConnection();
        ASSERT_FALSE(UseBuiltInLogin);
    }
};

struct LoginCase {
    const char* name;
    QByteArray settingsLines;  // below the ServerName line
    QString startLogin;        // login the server sees on ServerConnection
    // Expected value of UseBuiltInLogin after start-up.
    bool builtIn;
};

// Lets Google Test show a case by its name instead of dumping its bytes.
void PrintTo(const LoginCase& c, std::ostream* out) {
    *out << c.name;
}

class LoginMatrixTest : public ServerConnectionTest,
                        public testing::WithParamInterface<LoginCase> {};

TEST_P(LoginMatrixTest, StartUpLoginDecidesTheLaterOnes) {
    const LoginCase& c = GetParam();
    writeServerIni(ServerNameLine() + c.settingsLines);

    OpenServerConnection();
    EXPECT_EQ(UseBuiltInLogin, c.builtIn);
    EXPECT_EQ(currentLogin(ServerConnection), c.startLogin);
    // The start-up connection has a 5-second command timeout and a client-side cursor.
    EXPECT_EQ(ServerConnection->CommandTimeout(), 5);
    EXPECT_EQ(ServerConnection->CursorLocation(), db::adUseClient);

    // Later connections use one of the two fixed logins, never the one of the settings file.
    const QString laterLogin = c.builtIn ? "KOSQW" : "KOS";
    OpenKeyConnection(testsupport::serverHost(), "QWKEYDBKO50");
    OpenCompanyConnection(testsupport::serverHost(), "Master");
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(currentLogin(KeyConnection), laterLogin);
    EXPECT_EQ(currentLogin(CompanyConnection), laterLogin);
    // 0 leaves the key connection's statements without a time limit.
    EXPECT_EQ(KeyConnection->CommandTimeout(), 0);
    // A company's statements, the wait for its table lock included, have a limit.
    EXPECT_EQ(CompanyConnection->CommandTimeout(), 30);
    EXPECT_EQ(CompanyConnection->CursorLocation(), db::adUseClient);
}

// The reader hands back values in upper case and UserId is then lowered, so "KosFile" and
// "se;cret}{1" arrive as kosfile and SE;CRET}{1.
const LoginCase kLoginCases[] = {
    {"ServerOnlyGivesDefaultLogin", "", "KOS", false},
    {"SettingsLoginAccepted", "UserId=kosfile\r\nPassWord=SE;CRET}{1\r\n", "kosfile", false},
    {"SettingsLoginTurnedToLowerCase", "UserId=KosFile\r\nPassWord=se;cret}{1\r\n", "kosfile",
     false},
    {"RefusedPasswordFallsBack", "UserId=kosfile\r\nPassWord=WRONG\r\n", "KOSQW", true},
    {"DefaultLoginWithOtherPasswordFallsBack", "PassWord=WRONG\r\n", "KOSQW", true},
    // KOS from the file becomes kos, which gets no default password and is refused.
    {"UserIdKosBecomesLowerCaseWithoutPassword", "UserId=KOS\r\n", "KOSQW", true},
    {"UnknownLoginFallsBack", "UserId=nobody\r\nPassWord=X\r\n", "KOSQW", true},
};

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, LoginMatrixTest, testing::ValuesIn(kLoginCases),
                         [](const testing::TestParamInfo<LoginCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// A default login of logins.ini that the test server knows by a lower-case name, and one whose
// password holds backslashes that an escaping reader would take for escapes ("\t", "\c").
const bankdir::LoginPair kLowerCaseDefault{"kosdflt", "DFLTPW1"};
const bankdir::LoginPair kBackslashDefault{"kosslash", "ab\\cd\\tx"};

// Like LoginCase, but with the default login that logins.ini supplies.
struct DefaultLoginCase {
    const char* name;
    bankdir::LoginPair defaultLogin;  // of logins.ini
    QByteArray settingsLines;         // of Server.ini, below the ServerName line
    QString startLogin;               // login the server sees on ServerConnection
    bool builtIn;
    // Both files in UTF-16 of this byte order, as Windows Notepad saves "Unicode"; else UTF-8.
    std::optional<QStringConverter::Encoding> utf16 = std::nullopt;
};

void PrintTo(const DefaultLoginCase& c, std::ostream* out) {
    *out << c.name;
}

// This SetUpTestSuite hides the base one, so this suite registers only these two logins.
class DefaultLoginTest : public ServerConnectionTest,
                         public testing::WithParamInterface<DefaultLoginCase> {
  protected:
    static void SetUpTestSuite() {
        addServerLogin(kLowerCaseDefault.login, kLowerCaseDefault.password);
        addServerLogin(kBackslashDefault.login, kBackslashDefault.password);
    }
};

TEST_P(DefaultLoginTest, ComesFromTheLoginSettingsFileAsWritten) {
    const DefaultLoginCase& c = GetParam();
    // The built-in login is written back as it is, so the fallback cases still reach a login the
    // server accepts.
    const bankdir::LoginPair builtIn = bankdir::BuiltInLogin();
    const QString logins = "[DefaultLogin]\r\nLogin=" + c.defaultLogin.login +
                           "\r\nPassword=" + c.defaultLogin.password +
                           "\r\n\r\n[BuiltInLogin]\r\nLogin=" + builtIn.login +
                           "\r\nPassword=" + builtIn.password + "\r\n";
    const QString settings = QString::fromLatin1(ServerNameLine() + c.settingsLines);
    // Utf16File encodes the text in the chosen byte order; otherwise logins.ini is UTF-8 and
    // Server.ini Latin-1.
    writeDataFile("logins.ini", c.utf16 ? Utf16File(*c.utf16, logins) : logins.toUtf8());
    writeServerIni(c.utf16 ? Utf16File(*c.utf16, settings) : settings.toLatin1());

    OpenServerConnection();
    EXPECT_EQ(UseBuiltInLogin, c.builtIn);
    EXPECT_EQ(currentLogin(ServerConnection), c.startLogin);
    OpenCompanyConnection(testsupport::serverHost(), "Master");
    EXPECT_TRUE(boxes_.shown.empty());
    // The company connection follows the start-up choice: the default login when it was accepted,
    // otherwise the built-in one.
    EXPECT_EQ(currentLogin(CompanyConnection), c.builtIn ? builtIn.login : c.defaultLogin.login);
}

const DefaultLoginCase kDefaultLoginCases[] = {
    {"BackslashesOfThePasswordKept", kBackslashDefault, "", "kosslash", false},
    {"DefaultedLoginGetsTheDefaultPassword", kLowerCaseDefault, "", "kosdflt", false},
    // The name from Server.ini equals the default login's, but it was not defaulted: no
    // password, so the server refuses it.
    {"UserIdSpellingTheDefaultLoginGetsNoPassword", kLowerCaseDefault, "UserId=KOSDFLT\r\n",
     "KOSQW", true},
    {"BothFilesInUtf16LittleEndian", kBackslashDefault, "", "kosslash", false,
     QStringConverter::Utf16LE},
    {"BothFilesInUtf16BigEndian", kBackslashDefault, "", "kosslash", false,
     QStringConverter::Utf16BE},
};

INSTANTIATE_TEST_SUITE_P(Cases, DefaultLoginTest, testing::ValuesIn(kDefaultLoginCases),
                         [](const testing::TestParamInfo<DefaultLoginCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(ServerConnectionTest, SettingsFileNamesIgnoreLetterCase) {
    // Were the files not found, start-up would go to this (missing) default server.
    const ScopedEnvironment noDefaultServer("PGHOST", "/nonexistent-server-folder");
    // Only the letter case of the file names differs from what the program looks for.
    ASSERT_TRUE(QFile::rename(dataFolder() + "/logins.ini", dataFolder() + "/Logins.INI"));
    writeDataFile("server.ini", ServerNameLine());

    OpenServerConnection();
    EXPECT_FALSE(UseBuiltInLogin);
    EXPECT_EQ(currentLogin(ServerConnection), "KOS");
    EXPECT_TRUE(boxes_.shown.empty());
}

// Server.ini saved as "Unicode" by Windows Notepad names the server like any other.
TEST_F(ServerConnectionTest, ServerIniInUtf16OfEitherByteOrderNamesTheServer) {
    // Were the server not read, start-up would go to this (missing) default server.
    const ScopedEnvironment noDefaultServer("PGHOST", "/nonexistent-server-folder");
    // Keys in lower case and login lines above ServerName, in both byte orders, on the same
    // fixture.
    for (const auto byteOrder : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        writeServerIni(Utf16File(
            byteOrder,
            QString::fromLatin1("userid=kosfile\r\npassword=SE;CRET}{1\r\n" + ServerNameLine())));
        OpenServerConnection();
        EXPECT_FALSE(UseBuiltInLogin);
        EXPECT_EQ(currentLogin(ServerConnection), kFileLogin);
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

// What becomes of Server.ini, and what the start's failure says about it.
struct NoServerCase {
    const char* name;
    // File writes content, Missing writes nothing, and Folder puts a directory where the file
    // should be.
    enum { File, Missing, Folder } place;
    QByteArray content;
    // Text expected at the end of the failure description.
    const char* why;
};

void PrintTo(const NoServerCase& c, std::ostream* out) {
    *out << c.name;
}

class NoServerNameTest : public ServerConnectionTest,
                         public testing::WithParamInterface<NoServerCase> {};

// Without a server name the driver's default server is tried, and here there is none.
TEST_P(NoServerNameTest, StartFailureNamesServerIniAndWhatIsWrongBesidesTheDriversText) {
    const NoServerCase& c = GetParam();
    const ScopedEnvironment noDefaultServer("PGHOST", "/nonexistent-server-folder");
    const QString path = dataFolder() + "/Server.ini";
    if (c.place == NoServerCase::File) writeServerIni(c.content);
    if (c.place == NoServerCase::Folder) {
        ASSERT_TRUE(QDir().mkdir(path));
    }

    try {
        OpenServerConnection();
        FAIL() << "the start-up connection opened";
    } catch (const db::Error& failure) {
        const QString& description = failure.description();
        // The driver's own text, which names the unreachable folder, stays in the description
        // along with the added line about Server.ini.
        EXPECT_TRUE(description.contains("nonexistent-server-folder")) << description.toStdString();
        EXPECT_TRUE(
            description.contains("\nThe settings file " + path + " gives no ServerName: " + c.why))
            << description.toStdString();
        EXPECT_EQ(failure.number(), db::Error::kDriverFailure);
    }
    // Told once, in the failure.
    EXPECT_TRUE(boxes_.shown.empty());
}

const NoServerCase kNoServerCases[] = {
    {"Missing", NoServerCase::Missing, {}, "it is missing."},
    {"Empty", NoServerCase::File, "", "it is empty."},
    {"BlankLinesOnly", NoServerCase::File, "\r\n   \r\n", "it is empty."},
    {"NotAFile", NoServerCase::Folder, {}, "it is unreadable: it is not a regular file."},
    {"Utf16WithoutMark", NoServerCase::File,
     QStringEncoder(QStringConverter::Utf16LE).encode(QStringLiteral("ServerName=X\r\n")),
     "it holds NUL bytes"},
    {"SecondByteOrderMark", NoServerCase::File, "\xEF\xBB\xBF\xEF\xBB\xBFServerName=X\r\n",
     "it starts with a second byte-order mark."},
    {"BlankValue", NoServerCase::File, "ServerName=  \r\nUserId=kosfile\r\n",
     "its line ServerName= gives no value."},
    {"BelowASectionHeader", NoServerCase::File, "UserId=kosfile\r\n[Server]\r\nServerName=X\r\n",
     "no line ServerName=... stands above line 2, which ends the reading (a line without \"=\")."},
    {"NoSuchLine", NoServerCase::File, "UserId=kosfile\r\nServer=X\r\n",
     "it has no line ServerName=...."},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoServerNameTest, testing::ValuesIn(kNoServerCases),
                         [](const testing::TestParamInfo<NoServerCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// A directory named Server.ini is reported once in a warning box, then treated like an empty file.
// Start-up therefore reaches the default server named by PGHOST with the built-in login.
TEST_F(ServerConnectionTest, UnreadableServerIniIsReportedOnceAndCountsAsEmpty) {
    const ScopedEnvironment defaultServer("PGHOST", testsupport::serverHost().toLatin1());
    ASSERT_TRUE(QDir(dataFolder()).mkdir("Server.ini"));

    OpenServerConnection();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].flags, bankdir::vbExclamation);
    EXPECT_TRUE(boxes_.shown[0].text.contains(dataFolder() + "/Server.ini is unreadable: it is "
                                                             "not a regular file"))
        << boxes_.shown[0].text.toStdString();
    EXPECT_TRUE(UseBuiltInLogin);
    EXPECT_EQ(currentLogin(ServerConnection), "KOSQW");
}

TEST_F(ServerConnectionTest, NoServerNameUsesBuiltInLoginWithoutServer) {
    // With a blank server name the driver goes to its default server, which PGHOST names.
    const ScopedEnvironment defaultServer("PGHOST", testsupport::serverHost().toLatin1());
    // First pass: a null array writes no Server.ini. Second pass: a blank ServerName whose UserId
    // is ignored. Resetting the flag each time shows that this pass set it.
    for (const QByteArray& settings :
         {QByteArray(), QByteArray("ServerName=  \r\nUserId=kosfile\r\n")}) {
        if (!settings.isNull()) writeServerIni(settings);
        UseBuiltInLogin = false;
        OpenServerConnection();
        EXPECT_TRUE(UseBuiltInLogin);
        EXPECT_EQ(currentLogin(ServerConnection), "KOSQW");
        // The empty server value is what sends the driver to PGHOST.
        EXPECT_TRUE(ServerConnection->ConnectionString().contains(";Server=;Uid=KOSQW;"));
    }
}

// The server hangs up on every attempt. Exactly two connections show the built-in login tried
// twice; the flag stays false because no login succeeded, and the password stays out of the
// failure text.
TEST_F(ServerConnectionTest, NoServerNameTriesBuiltInLoginTwiceThenFails) {
    HangingUpServer refusingServer;
    const ScopedEnvironment defaultServer("PGHOST", refusingServer.socketFolder().toLatin1());

    try {
        OpenServerConnection();
        FAIL() << "the start-up connection opened";
    } catch (const db::Error& failure) {
        EXPECT_FALSE(failure.description().isEmpty());
        EXPECT_FALSE(failure.description().contains(bankdir::BuiltInLogin().password));
    }
    EXPECT_EQ(refusingServer.connectionCount(), 2);
    EXPECT_FALSE(UseBuiltInLogin);
    EXPECT_TRUE(boxes_.shown.empty());
}

// Without logins.ini, start-up throws with the file named. A later key connection reports it in a
// single box and leaves the connection variable set but closed.
TEST_F(ServerConnectionTest, MissingLoginSettingsFileIsNamed) {
    writeServerIni(ServerNameLine());
    ASSERT_TRUE(QFile::remove(dataFolder() + "/logins.ini"));
    try {
        OpenServerConnection();
        FAIL() << "the start-up connection opened";
    } catch (const db::Error& failure) {
        EXPECT_TRUE(failure.description().contains("logins.ini"))
            << failure.description().toStdString();
    }

    OpenKeyConnection(testsupport::serverHost(), "QWKEYDBKO50");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains("logins.ini"));
    ASSERT_NE(KeyConnection, nullptr);
    EXPECT_EQ(KeyConnection->State(), db::adStateClosed);
}

TEST_F(ServerConnectionTest, MissingCompanyDatabaseShowsTheDriversDescriptionOnce) {
    startWithDefaultLogin();
    OpenCompanyConnection(testsupport::serverHost(), "Master");
    // A weak_ptr to the old connection shows below whether it is released when the variable is
    // replaced.
    const std::weak_ptr<db::Connection> previous = CompanyConnection;

    OpenCompanyConnection(testsupport::serverHost(), "QWKO50NOSUCH");

    ASSERT_EQ(boxes_.shown.size(), 1u);
    const auto& box = boxes_.shown[0];
    EXPECT_TRUE(box.text.contains("no such database")) << box.text.toStdString();
    // The box must not reveal the default password.
    EXPECT_FALSE(box.text.contains(bankdir::DefaultLogin().password));
    EXPECT_EQ(box.flags, bankdir::vbOKOnly);
    EXPECT_TRUE(box.title.isEmpty());
    // The variable holds the new, unopened connection; the previous one is gone.
    ASSERT_NE(CompanyConnection, nullptr);
    EXPECT_EQ(CompanyConnection->State(), db::adStateClosed);
    EXPECT_TRUE(previous.expired());
}

// The braced key becomes a database name that does not exist rather than an extra Server key. The
// plain key then opens without adding a second box.
TEST_F(ServerConnectionTest, CompanyKeyCannotAddAConnectionStringKey) {
    startWithDefaultLogin();
    testsupport::createCompanyDatabase("QWKO50ST01");

    OpenCompanyConnection(testsupport::serverHost(), "QWKO50ST01;Server=elsewhere");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains("no such database"))
        << boxes_.shown[0].text.toStdString();
    EXPECT_EQ(CompanyConnection->State(), db::adStateClosed);

    OpenCompanyConnection(testsupport::serverHost(), "QWKO50ST01");
    EXPECT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(CompanyConnection->State(), db::adStateOpen);
    testsupport::dropDatabase("QWKO50ST01");
}

// Braced as part of the server value, ";Uid=KOSQW" cannot switch the login, so the connection
// fails and stays closed.
TEST_F(ServerConnectionTest, ServerNameCannotAddAConnectionStringKey) {
    startWithDefaultLogin();
    OpenKeyConnection(testsupport::serverHost(), "QWKEYDBKO50");
    ASSERT_EQ(KeyConnection->State(), db::adStateOpen);

    // Read as a key of its own, the login would still be one the server accepts.
    OpenKeyConnection(testsupport::serverHost() + ";Uid=KOSQW", "QWKEYDBKO50");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_FALSE(boxes_.shown[0].text.contains(bankdir::DefaultLogin().password));
    EXPECT_EQ(KeyConnection->State(), db::adStateClosed);
}

}  // namespace
