#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

#include "BuiltProgramFixture.h"
#include "support/FrozenPooler.h"
#include "support/TestServer.h"

namespace {

using startuptest::BuiltProgramTest;
using startuptest::kBuiltProgram;
using testsupport::Finished;

TEST(BuiltProgram, LoginSettingsFileIsReadableByItsOwnerOnly) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(kBuiltProgram).dir().filePath("DATA/logins.ini"))
                         .constData(),
                     &status),
              0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// The soft and hard core-file limits of process pid, as /proc shows them.
QStringList coreFileLimits(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (!line.startsWith("Max core file size")) continue;
        return QString::fromLatin1(line).simplified().split(u' ').mid(4, 2);
    }
    return {};
}

TEST_F(BuiltProgramTest, SecondUnattendedStartSaysAnotherRunIsInProgress) {
    QProcess& first = start({});
    ASSERT_TRUE(waitForLock(first)) << first.readAllStandardError().toStdString();
    // A core file of the running program would hold the logins' passwords.
    EXPECT_EQ(coreFileLimits(first.processId()), QStringList({"0", "0"}));

    QProcess& unattended = start({"--unattended"});
    ASSERT_TRUE(unattended.waitForFinished(60'000));
    EXPECT_EQ(unattended.exitCode(), 2);
    EXPECT_EQ(unattended.readAllStandardError().toStdString(),
              "abanking-update: another run is in progress\n");
    EXPECT_EQ(unattended.readAllStandardOutput().toStdString(), "");

    // The window mode ends silently.
    QProcess& window = start({});
    ASSERT_TRUE(window.waitForFinished(60'000));
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(window.readAllStandardError().toStdString(), "");
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A core handler that core_pattern pipes to would get the process's memory despite the zero
// core-file limit, and so could any process of the same user: the program is not dumpable.
TEST_F(BuiltProgramTest, ProcessesOfTheSameUserCannotReadItsMemory) {
    shareWithOtherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* file : {"logins.ini", "Server.ini"}) {
        ASSERT_EQ(::chown(QFile::encodeName(QDir(settingsFolder()).filePath(file)).constData(),
                          startuptest::kOtherUserId, startuptest::kOtherUserId),
                  0);
    }
    QProcess& window = startAsOtherUser({});
    ASSERT_TRUE(waitForLock(window, lockDir_.path(), startuptest::kOtherUserId))
        << window.readAllStandardError().toStdString();

    const QString memory = QStringLiteral("/proc/%1/environ").arg(window.processId());
    const Finished peek = testsupport::runProgram("setpriv", asOtherUser("cat", {memory}));
    EXPECT_NE(peek.status, 0) << testing::PrintToString(peek);
    EXPECT_EQ(peek.out, "");
    EXPECT_TRUE(peek.err.contains("Permission denied")) << peek.err.toStdString();
}

// Under "su -" or cron there is no XDG_RUNTIME_DIR: the program picks a folder of the user's own
// without a word (Qt would warn into the cron mail) and keeps its lock there.
TEST_F(BuiltProgramTest, WithoutRuntimeFolderItRunsSilentlyWithTheLockInAFolderOfTheUsersOwn) {
    QTemporaryDir temporary;
    QProcessEnvironment noRuntimeFolder = environment();
    noRuntimeFolder.remove("XDG_RUNTIME_DIR");
    noRuntimeFolder.remove("ABANKING_LOCK_DIR");
    noRuntimeFolder.insert("TMPDIR", temporary.path());
    QProcess& first = start({}, noRuntimeFolder);
    const QString ownFolder =
        QDir(temporary.path()).filePath(QStringLiteral("abanking-update-%1").arg(::geteuid()));
    ASSERT_TRUE(waitForLock(first, ownFolder, ::geteuid()))
        << first.readAllStandardError().toStdString();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(ownFolder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    const Finished second = run({"--unattended"}, noRuntimeFolder);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "abanking-update: another run is in progress\n");

    first.kill();
    ASSERT_TRUE(first.waitForFinished(60'000));
    EXPECT_EQ(first.readAllStandardError().toStdString(), "");
}

// unixODBC's text names a library that is not there; the program adds what it means: the file
// that unixODBC looked in, and the package that brings a driver.
TEST_F(BuiltProgramTest, WithoutADriverNamedSqlServerTheStartNamesTheDriversFile) {
    QTemporaryDir noDrivers;
    const struct {
        const char* name;
        QString folder;        // ODBCSYSINI; none when empty
        QString file;          // ODBCINSTINI; none when empty
        std::string expected;  // the drivers' file as the message names it
    } cases[] = {
        {"FolderFromTheEnvironment",
         noDrivers.path(),
         {},
         noDrivers.filePath("odbcinst.ini").toStdString()},
        {"SystemFolder",
         {},
         "abanking-update-no-such-odbcinst.ini",
         "/etc/abanking-update-no-such-odbcinst.ini"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = this->environment();
        environment.remove("ODBCSYSINI");
        if (!c.folder.isEmpty()) environment.insert("ODBCSYSINI", c.folder);
        if (!c.file.isEmpty()) environment.insert("ODBCINSTINI", c.file);
        const Finished finished = run({"--unattended"}, environment);
        EXPECT_EQ(finished.status, 2) << c.name;
        EXPECT_EQ(finished.out, "") << c.name;
        EXPECT_EQ(finished.err.toStdString(),
                  "abanking-update: Run-time error '-2147467259':  [unixODBC][Driver Manager]Can't "
                  "open lib 'SQL Server' : file not found. No ODBC driver is registered under the "
                  "name \"SQL Server\" in " +
                      c.expected +
                      "; the package tdsodbc brings FreeTDS's driver, and "
                      "/usr/share/doc/abanking-update/sql-server.md.gz says how to register it or "
                      "Microsoft's under that name.\n")
            << c.name;
    }
}

// A server that does not answer is named together with where its name came from.
TEST_F(BuiltProgramTest, AnUnreachableServerIsNamedWithTheSettingWhereItCameFrom) {
    QFile serverIni(QDir(settingsFolder()).filePath("Server.ini"));
    ASSERT_TRUE(serverIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A loopback address that nothing here listens on.
    serverIni.write("ServerName=127.0.0.254\r\n");
    serverIni.close();
    const Finished finished = run({"--unattended"});
    EXPECT_EQ(finished.status, 2) << testing::PrintToString(finished);
    EXPECT_EQ(finished.out, "");
    EXPECT_TRUE(finished.err.contains("127.0.0.254")) << finished.err.toStdString();
    EXPECT_TRUE(finished.err.endsWith(("The server \"127.0.0.254\" is the ServerName that " +
                                       QDir(settingsFolder()).filePath("Server.ini") + " gives.\n")
                                          .toUtf8()))
        << finished.err.toStdString();
}

// --restore runs after start-up, without a window or a person: an empty run folder is nothing to
// restore, told on standard error, with status 2.
TEST_F(BuiltProgramTest, RestoreOfAnEmptyRunFolderSaysSoAndEndsWithStatus2) {
    QTemporaryDir emptyRun;
    ASSERT_TRUE(emptyRun.isValid());
    QProcess& restore = start({"--restore", emptyRun.path()});
    ASSERT_TRUE(restore.waitForFinished(60'000));
    EXPECT_EQ(restore.exitCode(), 2);
    EXPECT_EQ(restore.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(restore.readAllStandardError().toStdString(), "abanking-update: The run folder " +
                                                                emptyRun.path().toStdString() +
                                                                " holds no backup (*.csv).\n");
}

// --list-runs needs neither a server nor a display; a state folder another user could change is
// refused with status 2.
TEST_F(BuiltProgramTest, ListRunsReadsOnlyTheStateFolder) {
    QTemporaryDir state;
    QProcessEnvironment environment = this->environment();
    environment.insert("XDG_STATE_HOME", state.path());
    environment.insert("QT_QPA_PLATFORM", "");
    QProcess& empty = start({"--list-runs"}, environment);
    ASSERT_TRUE(empty.waitForFinished(60'000));
    EXPECT_EQ(empty.exitCode(), 0);
    EXPECT_EQ(empty.readAllStandardOutput().toStdString(),
              "No runs are recorded in " + state.filePath("abanking-update").toStdString() + ".\n");

    ASSERT_TRUE(QDir().mkpath(state.filePath("abanking-update")));
    ASSERT_EQ(::chmod(QFile::encodeName(state.filePath("abanking-update")).constData(), 0777), 0);
    QProcess& refused = start({"--list-runs"}, environment);
    ASSERT_TRUE(refused.waitForFinished(60'000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(refused.readAllStandardError().toStdString(),
              "abanking-update: " + state.filePath("abanking-update").toStdString() +
                  ": other users may write to it (mode 0777); refusing to use it.\n");
}

// Under a file-size limit (ulimit -f) a backup larger than the limit is a failed write like a full
// disk: that company fails, told once in its result line, and keeps its rows, no partial file
// stays behind, and the run goes on with the next company.
TEST_F(BuiltProgramTest, AFileSizeLimitFailsOneCompanyAndTheRunGoesOn) {
    testsupport::CsvTable large =
        testsupport::readCsvFile(testsupport::testDataPath("ABANKING.csv"));
    testsupport::createCompanyDatabase("QWKO50B0030");
    testsupport::copyIn("QWKO50B0030", "dbo.abanking", large);
    testsupport::createCompanyDatabase("QWKO50B0031");
    testsupport::runSql("QWKEYDBKO50",
                        "DELETE FROM PCOMPANY; INSERT INTO PCOMPANY (cp_keyid, cp_kind) VALUES "
                        "('B0030', 'T'), ('B0031', 'T');");
    ASSERT_TRUE(QFile::copy(testsupport::testDataPath("ABANKING_numeric.mdb"),
                            QDir(programFolder()).filePath("ABANKING.mdb")));
    QTemporaryDir state;
    QProcessEnvironment environment = this->environment();
    environment.insert("XDG_STATE_HOME", state.path());

    QProcess& process = start({"--unattended"}, environment, [] {
        const rlimit small{rlim_t{64} * 1024, rlim_t{64} * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    ASSERT_TRUE(process.waitForFinished(120'000));

    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 1);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("QWKO50B0030 failed: Cannot write the file "));
    EXPECT_TRUE(lines[0].endsWith("/QWKO50B0030.csv: File too large")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "QWKO50B0031 replaced 5 rows");
    EXPECT_FALSE(err.contains("QWKO50B0030.csv: File too large")) << err.toStdString();
    EXPECT_EQ(testsupport::abankingRows("QWKO50B0030").size(), large.size() - 1);
    QStringList temporary;
    for (QDirIterator files(state.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         files.hasNext();)
        if (const QString file = files.next(); file.contains(".tmp-")) temporary << file;
    EXPECT_TRUE(temporary.isEmpty()) << temporary.join(' ').toStdString();
    QFile log(state.filePath("abanking-update/runs.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count('\n'), 2);
}

// A server that accepts connections and answers nothing (its pooler frozen): each start-up
// login gives up at LoginTimeLimit, whatever the driver or the pooler would wait, and the start
// fails with status 2 instead of hanging.
TEST_F(BuiltProgramTest, AStartAgainstAServerThatDoesNotAnswerFailsAtTheLoginTimeOut) {
    QFile serverIni(QDir(settingsFolder()).filePath("Server.ini"));
    ASSERT_TRUE(serverIni.open(QIODevice::Append));
    serverIni.write("LoginTimeLimit=2\r\n");
    serverIni.close();
    const auto began = std::chrono::steady_clock::now();
    testsupport::FrozenPooler frozen(std::chrono::seconds(60));
    QProcess& unattended = start({"--unattended"});
    ASSERT_TRUE(unattended.waitForFinished(60'000));
    const auto took = std::chrono::steady_clock::now() - began;
    frozen.resume();

    EXPECT_EQ(unattended.exitCode(), 2);
    // Two logins (Server.ini's, then the built-in one) of 2 s each, far below the freeze.
    EXPECT_LT(took, std::chrono::seconds(20));
    const QString errors = QString::fromUtf8(unattended.readAllStandardError());
    EXPECT_TRUE(errors.contains("the login did not complete within 2 s (the login time-out)"))
        << errors.toStdString();
}

}  // namespace
