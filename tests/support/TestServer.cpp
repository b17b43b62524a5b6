/*
 * Drives the test database server through the script named by KOS_TEST_SERVER_SCRIPT. Each helper
 * builds the script's arguments, subcommand first, and runServerScript runs the script with the
 * given input and waits a bounded time. It turns a failed start, a timeout or a nonzero exit into
 * std::runtime_error carrying the script's standard error. copyIn sends rows as CSV and queryRows
 * parses the script's output and drops its header. The host and data-path helpers read variables
 * that the test run sets.
 */
#include "support/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr int kScriptTimeoutMs = 120'000;

QString requiredEnvironment(const char* name) {
    // An empty value counts as unset.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name) + " is not set; run the tests through CTest");
    }
    return value;
}

// Runs tests/server/server.sh with arguments and standard input; returns its standard output.
QByteArray runServerScript(const QStringList& arguments, const QByteArray& input = {}) {
    const QString script = requiredEnvironment("KOS_TEST_SERVER_SCRIPT");
    // Every caller here passes the subcommand first, so first() has an element, and error messages
    // name the subcommand only.
    const std::string command = "server.sh " + arguments.first().toStdString();
    QProcess process;
    process.start(script, arguments);
    if (!process.waitForStarted(kScriptTimeoutMs)) {
        throw std::runtime_error(command + ": cannot run " + script.toStdString() + ": " +
                                 process.errorString().toStdString());
    }
    process.write(input);
    // Closing the write channel gives the script the end of its input; a script reading standard
    // input would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(kScriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(command + ": no answer within " +
                                 std::to_string(kScriptTimeoutMs / 1000) + " s");
    }
    // A crash or any nonzero exit fails, with the script's trimmed standard error in the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error(
            command + " failed: " + process.readAllStandardError().trimmed().toStdString());
    }
    return process.readAllStandardOutput();
}

}  // namespace

QString serverHost() {
    // The default host is used when KOS_TEST_HOST is not set.
    return qEnvironmentVariable("KOS_TEST_HOST", QStringLiteral("127.0.0.2"));
}

QString connectionString(const QString& login, const QString& password, const QString& database,
                         const QString& host) {
    // The arguments fill %1 to %4 in order. For example, ("u", "p", "Master", "h") gives
    // Driver={SQL Server};Server=h;Uid=u;Pwd=p;Database=Master.
    return QStringLiteral("Driver={SQL Server};Server=%1;Uid=%2;Pwd=%3;Database=%4")
        .arg(host, login, password, database);
}

void createCompanyDatabase(const QString& name, const QString& columnDefs) {
    QStringList arguments{QStringLiteral("create-company"), name};
    // Empty column definitions leave the argument out altogether.
    if (!columnDefs.isEmpty()) arguments << columnDefs;
    runServerScript(arguments);
}

void dropDatabase(const QString& name) {
    runServerScript({QStringLiteral("drop-database"), name});
}

void runSql(const QString& database, const QString& sql, const QString& clientHost) {
    QStringList arguments{QStringLiteral("sql"), database};
    // The client host is an optional last argument, left out when empty.
    if (!clientHost.isEmpty()) arguments << clientHost;
    runServerScript(arguments, sql.toUtf8());
}

void copyIn(const QString& database, const QString& table, const CsvTable& rowsWithHeader,
            const QString& clientHost) {
    QStringList arguments{QStringLiteral("copy-in"), database, table};
    if (!clientHost.isEmpty()) arguments << clientHost;
    // The first row must be the header. writeCsv quotes non-null fields, so NULL and empty text
    // reach the server apart.
    runServerScript(arguments, writeCsv(rowsWithHeader));
}

CsvTable queryRows(const QString& database, const QString& select) {
    CsvTable rows = parseCsv(runServerScript({QStringLiteral("copy-out"), database, select}));
    // The script's output starts with a header row; for example, ba_no followed by one data line
    // yields a single row.
    if (!rows.empty()) rows.erase(rows.begin());  // header
    return rows;
}

CsvTable abankingRows(const QString& database) {
    // ctid is the physical position: the order of insertion for tables that are only
    // emptied and refilled (the test cluster runs without autovacuum).
    return queryRows(database, QStringLiteral("SELECT ba_no, ba_name, at_ename, at_dcr, at_doc "
                                              "FROM dbo.abanking ORDER BY ctid"));
}

QString testDataPath(const QString& fileName) {
    // Relative names resolve against KOS_TEST_DATA, and the call throws when that variable is
    // unset or empty.
    return QDir(requiredEnvironment("KOS_TEST_DATA")).filePath(fileName);
}

}  // namespace testsupport
