#include "startup/ServerConnections.h"

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/Logins.h"
#include "startup/MessageBox.h"
#include "startup/OdbcDrivers.h"
#include "startup/PrintableText.h"
#include "startup/ServerSettings.h"
#include "startup/SettingsFile.h"

namespace bankdir {

namespace {

const QString kServerDatabase = QStringLiteral("Master");
// The name under which unixODBC must know the driver (odbcinst.ini).
const QString kDriverName = QStringLiteral("SQL Server");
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
        return failure;
    }
}

std::optional<db::Error> shown(std::optional<db::Error> failure) {
    if (failure) MsgBox(failure->description(), vbOKOnly);
    return failure;
}

// The start-up connection: with the login of Server.ini or, when that is refused or no server
// is named, the built-in login; returns whether the built-in login was needed.
bool openStartupConnection(const QString& server, const QString& settingsFolder,
                           const LoginPair& defaultLogin, const LoginPair& builtInLogin) {
    if (!server.isEmpty()) {
        try {
            openServerDatabase(server, settingsLogin(settingsFolder, defaultLogin));
            return false;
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
    return true;
}

// A failed start-up connection, told together with the causes that the operator can mend and
// that the driver's text does not name, each with the file to look in: no driver registered
// under the name the connection asks for, no server named in Server.ini, or the server named
// there not answering.
db::Error withStartupCauses(const db::Error& failure, const QString& server,
                            const QString& settingsFolder) {
    QStringList causes;
    if (!OdbcDriverRegistered(kDriverName)) {
        causes << QStringLiteral(
                      "No ODBC driver is registered under the name \"%1\" in %2; the package "
                      "tdsodbc brings FreeTDS's driver, and %3 says how to register it or "
                      "Microsoft's under that name.")
                      .arg(kDriverName, EscapedForPrinting(OdbcDriversFile()),
                           QStringLiteral("/usr/share/doc/abanking-update/sql-server.md.gz"));
    }
    if (server.isEmpty()) {
        causes << MissingIniValueProblem(QStringLiteral("ServerName"), kServerSettingsFile,
                                         settingsFolder);
    } else if (db::IsServerUnreachable(failure)) {
        const QString settingsFile = SettingsFileName(
            SettingsFilePath(StripTrailingBackslash(settingsFolder), kServerSettingsFile));
        causes << QStringLiteral("The server %1 is the ServerName that %2 gives.")
                      .arg(QuotedForPrinting(server), EscapedForPrinting(settingsFile));
    }
    causes.removeAll(QString());
    if (causes.isEmpty()) return failure;
    QString description = failure.description();
    if (!description.endsWith(u'.')) description += u'.';
    return failure.withDescription(description + u'\n' + causes.join(u'\n'));
}

}  // namespace

QString ServerConnectionString(const QString& server, const QString& login, const QString& password,
                               const QString& database) {
    return QStringLiteral("Driver={%1}").arg(kDriverName) + QStringLiteral(";Server=") +
           db::quoteConnectionValue(server) + QStringLiteral(";Uid=") +
           db::quoteConnectionValue(login) + QStringLiteral(";Pwd=") +
           db::quoteConnectionValue(password) + QStringLiteral(";Database=") +
           db::quoteConnectionValue(database);
}

void OpenServerConnection() {
    const QString settingsFolder = ServerSettingsFolder();
    // An unreadable Server.ini counts as one without values; the operator learns why once:
    // from the failure of the connection, which then had no server name, or else from a box.
    const QString settingsProblem = IniFileProblem(kServerSettingsFile, settingsFolder);
    const QString server =
        TrimBlanks(GetIniValue(QStringLiteral("ServerName"), kServerSettingsFile, settingsFolder));
    // Both fixed logins are read before any attempt, so a missing login file is reported as
    // such instead of as a refused login.
    const LoginPair defaultLogin = DefaultLogin();
    const LoginPair builtInLogin = BuiltInLogin();

    try {
        UseBuiltInLogin = openStartupConnection(server, settingsFolder, defaultLogin, builtInLogin);
    } catch (const db::Error& failure) {
        throw withStartupCauses(failure, server, settingsFolder);
    }
    if (!settingsProblem.isEmpty()) MsgBox(settingsProblem, vbExclamation);
}

std::optional<db::Error> OpenKeyConnection(const QString& server, const QString& database) {
    return shown(openWithLogin(KeyConnection, server, database, kNoTimeLimit));
}

std::optional<db::Error> OpenCompanyConnection(const QString& server, const QString& database) {
    return shown(OpenCompanyConnectionQuietly(CompanyConnection, server, database));
}

std::optional<db::Error> OpenCompanyConnectionQuietly(db::ConnectionPtr& target,
                                                      const QString& server,
                                                      const QString& database) {
    return openWithLogin(target, server, database, CompanyTimeLimitSeconds(),
                         kCompanyTimeLimitName);
}

int CompanyTimeLimitSeconds() {
    return PositiveServerSetting(kCompanyTimeLimitName, kDefaultCompanyTimeLimit);
}

int LoginTimeLimitSeconds() {
    return PositiveServerSetting(QStringLiteral("LoginTimeLimit"), kDefaultLoginTimeLimit);
}

}  // namespace bankdir
