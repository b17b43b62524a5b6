#include "startup/ServerConnections.h"

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/Logins.h"
#include "startup/MessageBox.h"
#include "startup/ServerSettings.h"

namespace bankdir {

namespace {

const QString kServerDatabase = QStringLiteral("Master");
constexpr int kServerCommandTimeout = 5;
constexpr int kNoTimeLimit = 0;
constexpr int kDefaultCompanyTimeLimit = 30;
constexpr int kDefaultLoginTimeLimit = 15;
const QString kCompanyTimeLimitName = QStringLiteral("CompanyTimeLimit");

// Sets up a new connection and opens it; throws db::Error when it does not open.
// commandTimeoutName is what messages call the command time-out.
void configureAndOpen(db::Connection& connection, int commandTimeout,
                      const QString& connectionString, const QString& commandTimeoutName = {}) {
    connection.SetConnectionTimeout(LoginTimeLimitSeconds());
    connection.SetCommandTimeout(commandTimeout);
    connection.SetCommandTimeoutName(commandTimeoutName);
    connection.SetConnectionString(connectionString);
    connection.SetCursorLocation(db::adUseClient);
    connection.Open({}, {}, {}, -1);
}

// Each attempt works on a new connection object, which releases the one held before.
void openServerDatabase(const QString& server, const LoginPair& login) {
    ServerConnection = std::make_shared<db::Connection>();
    configureAndOpen(*ServerConnection, kServerCommandTimeout,
                     ServerConnectionString(server, login.login, login.password, kServerDatabase));
}

// The start-up login from Server.ini: UserId in lower case, or the default login; PassWord, or
// the default password when the login was defaulted (never for a UserId that merely spells the
// default login's name).
LoginPair settingsLogin(const QString& settingsFolder, const LoginPair& defaultLogin) {
    const QString fileLogin = TrimBlanks(
        GetIniValue(QStringLiteral("UserId"), kServerSettingsFile, settingsFolder).toLower());
    const bool loginDefaulted = fileLogin.isEmpty();
    LoginPair login{
        loginDefaulted ? defaultLogin.login : fileLogin,
        TrimBlanks(GetIniValue(QStringLiteral("PassWord"), kServerSettingsFile, settingsFolder))};
    if (login.password.isEmpty() && loginDefaulted) login.password = defaultLogin.password;
    return login;
}

// The variable receives the new connection object even when it does not open.
std::optional<db::Error> openWithLogin(db::ConnectionPtr& target, const QString& server,
                                       const QString& database, int commandTimeout,
                                       const QString& commandTimeoutName = {}) {
    target = std::make_shared<db::Connection>();
    try {
        const LoginPair login = UseBuiltInLogin ? BuiltInLogin() : DefaultLogin();
        configureAndOpen(*target, commandTimeout,
                         ServerConnectionString(server, login.login, login.password, database),
                         commandTimeoutName);
        return std::nullopt;
    } catch (const db::Error& failure) {
        MsgBox(failure.description(), vbOKOnly);
        return failure;
    }
}

}  // namespace

QString ServerConnectionString(const QString& server, const QString& login, const QString& password,
                               const QString& database) {
    return QStringLiteral("Driver={SQL Server}") + QStringLiteral(";Server=") +
           db::quoteConnectionValue(server) + QStringLiteral(";Uid=") +
           db::quoteConnectionValue(login) + QStringLiteral(";Pwd=") +
           db::quoteConnectionValue(password) + QStringLiteral(";Database=") +
           db::quoteConnectionValue(database);
}

void OpenServerConnection() {
    const QString settingsFolder = ServerSettingsFolder();
    // An unreadable Server.ini counts as one without values; the operator learns why once.
    if (const QString problem = IniFileProblem(kServerSettingsFile, settingsFolder);
        !problem.isEmpty()) {
        MsgBox(problem, vbExclamation);
    }
    const QString server =
        TrimBlanks(GetIniValue(QStringLiteral("ServerName"), kServerSettingsFile, settingsFolder));
    // Both fixed logins are read before any attempt, so a missing login file is reported as
    // such instead of as a refused login.
    const LoginPair defaultLogin = DefaultLogin();
    const LoginPair builtInLogin = BuiltInLogin();

    if (!server.isEmpty()) {
        try {
            openServerDatabase(server, settingsLogin(settingsFolder, defaultLogin));
            UseBuiltInLogin = false;
            return;
        } catch (const db::Error&) {
            // Refused or unreachable: the built-in login is tried next.
        }
    }
    try {
        openServerDatabase(server, builtInLogin);
    } catch (const db::Error&) {
        if (!server.isEmpty()) throw;
        // Without a server name the built-in login gets a second chance.
        openServerDatabase(server, builtInLogin);
    }
    UseBuiltInLogin = true;
}

std::optional<db::Error> OpenKeyConnection(const QString& server, const QString& database) {
    return openWithLogin(KeyConnection, server, database, kNoTimeLimit);
}

std::optional<db::Error> OpenCompanyConnection(const QString& server, const QString& database) {
    return openWithLogin(CompanyConnection, server, database, CompanyTimeLimitSeconds(),
                         kCompanyTimeLimitName);
}

int CompanyTimeLimitSeconds() {
    return PositiveServerSetting(kCompanyTimeLimitName, kDefaultCompanyTimeLimit);
}

int LoginTimeLimitSeconds() {
    return PositiveServerSetting(QStringLiteral("LoginTimeLimit"), kDefaultLoginTimeLimit);
}

}  // namespace bankdir
