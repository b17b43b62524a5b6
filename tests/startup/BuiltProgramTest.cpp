#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

#include "program/ProgramFixture.h"
#include "support/FrozenPooler.h"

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

    // Starts the program; it is ended, if need be, when the test ends.
    QProcess& start(const QStringList& arguments) {
        auto& process = processes_.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        // As on a desktop; without it the toolkit warns on standard error.
        environment.insert("XDG_RUNTIME_DIR", runtimeDir_.path());
        process->setProcessEnvironment(environment);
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

// A server that accepts connections and answers nothing (its pooler frozen): each start-up login
// gives up at LoginTimeLimit, whatever the driver or the pooler would wait, and the start fails
// with status 2 instead of hanging.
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
