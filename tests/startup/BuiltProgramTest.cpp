#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "program/ProgramFixture.h"
#include "support/FrozenPooler.h"
#include "support/TestServer.h"

namespace {

// The program as the build leaves it, beside its DATA folder.
const QString kBuiltProgram = QStringLiteral(ABANKING_PROGRAM);

QString builtLoginSettings() {
    return QFileInfo(kBuiltProgram).dir().filePath("DATA/logins.ini");
}

TEST(BuiltProgram, LoginSettingsFileIsReadableByItsOwnerOnly) {
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(builtLoginSettings()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A copy of the built program in a program folder of the test's own, with the built
// DATA/logins.ini and a Server.ini naming the test server.
class BuiltProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        const QDir program(folder_.path());
        ASSERT_TRUE(folder_.isValid() && lockDir_.isValid() && runtimeDir_.isValid() &&
                    program.mkdir("DATA"));
        ASSERT_TRUE(QFile::copy(kBuiltProgram, program.filePath("abanking-update")));
        ASSERT_TRUE(QFile::copy(builtLoginSettings(), program.filePath("DATA/logins.ini")));
        QFile serverIni(program.filePath("DATA/Server.ini"));
        ASSERT_TRUE(serverIni.open(QIODevice::WriteOnly));
        serverIni.write(programtest::ServerNameLine());
    }

    void TearDown() override {
        for (const auto& process : processes_) {
            process->kill();
            process->waitForFinished(60'000);
        }
    }

    // Starts the program, with environment added to the test's own; it is ended, if need be,
    // when the test ends. inChild runs in the new process before the program starts.
    QProcess& start(const QStringList& arguments, const QProcessEnvironment& added = {},
                    const std::function<void()>& inChild = {}) {
        auto& process = processes_.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        // As on a desktop; without it the toolkit warns on standard error.
        environment.insert("XDG_RUNTIME_DIR", runtimeDir_.path());
        environment.insert(added);
        process->setProcessEnvironment(environment);
        if (inChild) process->setChildProcessModifier(inChild);
        process->start(QDir(folder_.path()).filePath("abanking-update"), arguments);
        EXPECT_TRUE(process->waitForStarted(60'000));
        return *process;
    }

    // Waits (boundedly) until the instance process holds the program's lock.
    bool waitForLock(const QProcess& process) const {
        const QString lock =
            QDir(lockDir_.path())
                .filePath(QStringLiteral("abanking-update-%1.lock").arg(::geteuid()));
        for (int attempt = 0; attempt < 3000 && process.state() == QProcess::Running; ++attempt) {
            if (QFileInfo(lock).size() > 0) return true;
            QThread::msleep(20);
        }
        return false;
    }

    QTemporaryDir folder_;
    QTemporaryDir lockDir_;
    QTemporaryDir runtimeDir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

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
    QProcessEnvironment added;
    added.insert("XDG_STATE_HOME", state.path());
    added.insert("QT_QPA_PLATFORM", "");
    QProcess& empty = start({"--list-runs"}, added);
    ASSERT_TRUE(empty.waitForFinished(60'000));
    EXPECT_EQ(empty.exitCode(), 0);
    EXPECT_EQ(empty.readAllStandardOutput().toStdString(),
              "No runs are recorded in " + state.filePath("abanking-update").toStdString() + ".\n");

    ASSERT_TRUE(QDir().mkpath(state.filePath("abanking-update")));
    ASSERT_EQ(::chmod(QFile::encodeName(state.filePath("abanking-update")).constData(), 0777), 0);
    QProcess& refused = start({"--list-runs"}, added);
    ASSERT_TRUE(refused.waitForFinished(60'000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(refused.readAllStandardError().toStdString(),
              "abanking-update: " + state.filePath("abanking-update").toStdString() +
                  ": other users may write to it (mode 0777); refusing to use it.\n");
}

// Under a file-size limit (ulimit -f) a backup larger than the limit is a failed write like a full
// disk: that company fails with a message and keeps its rows, no partial file stays behind, and
// the run goes on with the next company.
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
                            QDir(folder_.path()).filePath("ABANKING.mdb")));
    QTemporaryDir state;
    QProcessEnvironment added;
    added.insert("XDG_STATE_HOME", state.path());

    QProcess& process = start({"--unattended"}, added, [] {
        const rlimit small{64 * 1024, 64 * 1024};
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
    EXPECT_TRUE(err.contains("QWKO50B0030.csv: File too large")) << err.toStdString();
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
    QFile serverIni(QDir(folder_.path()).filePath("DATA/Server.ini"));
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
