#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "StartupFixture.h"
#include "startup/IniFile.h"
#include "startup/mduStart.h"

namespace {

using namespace startuptest;

// The test program doubles as the program under test: started with kChildVariable set, it
// runs Main instead of the tests. Its "window" announces itself on standard output and stays
// until standard input closes.
constexpr const char* kChildVariable = "ABANKING_TEST_MAIN_CHILD";
constexpr const char* kChildFolderVariable = "ABANKING_TEST_PROGRAM_FOLDER";
const QByteArray kWindowShown = "main window shown";

class RunMainAsChild : public testing::Environment {
  public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(kChildVariable)) return;
        static int argc = 1;
        static char programName[] = "test_startup";
        static char* argv[] = {programName, nullptr};
        QCoreApplication application(argc, argv);
        bankdir::SetProgramFolder(qEnvironmentVariable(kChildFolderVariable));
        const int status = bankdir::Main({"test_startup", "/CHILD"}, [] {
            std::printf("%s\n", kWindowShown.constData());
            std::fflush(stdout);
            QFile input;
            if (input.open(stdin, QIODevice::ReadOnly)) input.readAll();
        });
        std::exit(status);
    }
};

[[maybe_unused]] testing::Environment* const childMode =
    testing::AddGlobalTestEnvironment(new RunMainAsChild);

class SecondInstanceTest : public StartupTest {
  protected:
    // Starts the program with programFolder; extra holds further environment settings.
    std::unique_ptr<QProcess> startProgram(const QString& programFolder,
                                           const QStringList& extra = {}) {
        auto process = std::make_unique<QProcess>();
        QStringList environment = QProcess::systemEnvironment();
        environment << QStringLiteral("%1=1").arg(kChildVariable)
                    << QStringLiteral("%1=%2").arg(kChildFolderVariable, programFolder)
                    << "ABANKING_LOCK_DIR=" + lockDir_.path() << extra;
        process->setEnvironment(environment);
        // One quick test keeps the test framework running long enough to reach Main.
        process->start(QFile::symLinkTarget("/proc/self/exe"),
                       {"--gtest_filter=SplitCommandLine.StopsAtTheMaximumTokenCount"});
        return process;
    }

    // Waits (boundedly) until process shows its window; false when it ends first.
    static bool waitForWindow(QProcess& process) {
        QByteArray output;
        while (!output.contains(kWindowShown)) {
            if (!process.waitForReadyRead(60'000)) return false;
            output += process.readAllStandardOutput();
        }
        return true;
    }

    QTemporaryDir lockDir_;
};

TEST_F(SecondInstanceTest, SecondStartEndsSilentlyAndStaleLockIsTakenOver) {
    writeServerIni(ServerNameLine());
    const auto first = startProgram(programFolder_.path());
    ASSERT_TRUE(waitForWindow(*first)) << first->readAllStandardError().toStdString();

    // Had the second one gone on, it would have failed loudly: no settings, no server.
    QTemporaryDir emptyFolder;
    const auto second = startProgram(emptyFolder.path(), {"PGHOST=/nonexistent-server-folder"});
    ASSERT_TRUE(second->waitForFinished(60'000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(second->readAllStandardOutput().contains(kWindowShown));
    EXPECT_EQ(second->readAllStandardError().toStdString(), "");
    EXPECT_EQ(first->state(), QProcess::Running);

    // A crashed instance leaves its lock behind; the next start takes it over.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(60'000));
    EXPECT_FALSE(QDir(lockDir_.path()).entryList({"*.lock"}).isEmpty());
    const auto third = startProgram(programFolder_.path());
    ASSERT_TRUE(waitForWindow(*third)) << third->readAllStandardError().toStdString();
    third->closeWriteChannel();
    ASSERT_TRUE(third->waitForFinished(60'000));
    EXPECT_EQ(third->exitCode(), 0);
}

}  // namespace
