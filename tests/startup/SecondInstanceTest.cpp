#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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
// Carries the program folder to the child, which hands it to SetProgramFolder before calling Main.
constexpr const char* kChildFolderVariable = "ABANKING_TEST_PROGRAM_FOLDER";
// The parent searches the child's accumulated standard output for this text to know the window is
// up.
const QByteArray kWindowShown = "main window shown";
// The child exits with this code when Main returns kEarlierInstanceRunning, so the parent can tell
// that outcome apart from a normal 0.
constexpr int kEarlierInstanceExit = 3;
constexpr uid_t kOtherUser = 65534;  // "nobody"

// Google Test calls SetUp of every environment before any test. In the parent the marker variable
// is unset and SetUp returns at once; in the child it never returns, so no test runs there.
class RunMainAsChild : public testing::Environment {
  public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(kChildVariable)) return;
        // Static because QCoreApplication keeps using argc and argv for as long as it lives.
        static int argc = 1;
        static char programName[] = "test_startup";
        static char* argv[] = {programName, nullptr};
        QCoreApplication application(argc, argv);
        bankdir::SetProgramFolder(qEnvironmentVariable(kChildFolderVariable));
        // The lambda stands in for the window. Flushing makes the marker reach the parent through
        // the pipe at once, and readAll then blocks until closeWindow closes the child's input.
        const int status = bankdir::Main({"test_startup", "/CHILD"}, [] {
            std::printf("%s\n", kWindowShown.constData());
            std::fflush(stdout);
            QFile input;
            if (input.open(stdin, QIODevice::ReadOnly)) input.readAll();
        });
        // Exiting here keeps the child from going on to the tests; any status other than
        // kEarlierInstanceRunning passes through unchanged, which is why closeWindow expects 0.
        std::exit(status == bankdir::kEarlierInstanceRunning ? kEarlierInstanceExit : status);
    }
};

// Registered during static initialisation, so it is in place before the tests are run.
[[maybe_unused]] testing::Environment* const childMode =
    testing::AddGlobalTestEnvironment(new RunMainAsChild);

// Environment settings of a start; a null value removes the variable.
using Settings = QList<std::pair<QString, QString>>;

class SecondInstanceTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        // Names the test server, so a first instance can get past start-up.
        writeServerIni(ServerNameLine());
    }

    // Starts the program with programFolder and the lock folder lockDir_ unless settings say
    // otherwise.
    std::unique_ptr<QProcess> startProgram(const QString& programFolder,
                                           const Settings& settings = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildVariable, "1");
        environment.insert(kChildFolderVariable, programFolder);
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        // Applied after the defaults, so an entry can replace or remove ABANKING_LOCK_DIR; when a
        // name occurs twice, the later entry wins.
        for (const auto& [name, value] : settings) {
            if (value.isNull()) {
                environment.remove(name);
            } else {
                environment.insert(name, value);
            }
        }
        process->setProcessEnvironment(environment);
        // One quick test keeps the test framework running long enough to reach Main.
        process->start(QFile::symLinkTarget("/proc/self/exe"),
                       {"--gtest_filter=SplitCommandLine.StopsAtTheMaximumTokenCount"});
        // Returned already started but not waited on; each caller waits in its own way.
        return process;
    }

    // Waits (boundedly) until process shows its window; false when it ends first.
    static bool waitForWindow(QProcess& process) {
        // Output is gathered across reads because the marker may arrive split over several chunks.
        QByteArray output;
        while (!output.contains(kWindowShown)) {
            // Fails on a timeout, and also when the process ends before printing the marker.
            if (!process.waitForReadyRead(60'000)) return false;
            output += process.readAllStandardOutput();
        }
        return true;
    }

    // Closes the window of process, which then ends.
    static void closeWindow(QProcess& process) {
        // End of input lets the child's readAll return, so the window callback finishes and Main
        // ends.
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    // Starts a second instance that would fail loudly had it gone on (no settings, no server)
    // and expects it to end at once because the first runs.
    void expectSecondStartEnds(const Settings& settings) {
        // An empty program folder and an unreachable PGHOST make any start that gets past the
        // instance check fail with output. The caller's settings come after these, so they take
        // precedence.
        const auto second = startProgram(
            emptyFolder_.path(), Settings{{"PGHOST", "/nonexistent-server-folder"}} + settings);
        ASSERT_TRUE(second->waitForFinished(60'000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), kEarlierInstanceExit)
            << second->readAllStandardError().toStdString();
        EXPECT_FALSE(second->readAllStandardOutput().contains(kWindowShown));
        // Besides the exit code, a silent end means nothing was written to standard error.
        EXPECT_EQ(second->readAllStandardError().toStdString(), "");
    }

    // Named by effective uid, not by USER; uid 1000 gives test_startup-1000.lock.
    static QString lockName() { return QStringLiteral("test_startup-%1.lock").arg(::geteuid()); }

    QTemporaryDir lockDir_;
    QTemporaryDir emptyFolder_;
};

TEST_F(SecondInstanceTest, SecondStartEndsSilentlyAndStaleLockIsTakenOver) {
    const auto first = startProgram(programFolder_.path());
    ASSERT_TRUE(waitForWindow(*first)) << first->readAllStandardError().toStdString();

    expectSecondStartEnds({});
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(QDir(lockDir_.path()).filePath(lockName())));

    // A crashed instance leaves its lock behind; the next start takes it over.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(60'000));
    // The killed process never removed its lock, so the third start's success shows a takeover
    // rather than a missing file.
    EXPECT_FALSE(QDir(lockDir_.path()).entryList({"*.lock"}).isEmpty());
    const auto third = startProgram(programFolder_.path());
    ASSERT_TRUE(waitForWindow(*third)) << third->readAllStandardError().toStdString();
    closeWindow(*third);
}

// Bob's start and the start without USER find Alice's lock because the name rests on the uid, so
// both must end.
TEST_F(SecondInstanceTest, LockIsTheUsersWhateverTheirNameInTheirRuntimeFolder) {
    QTemporaryDir runtime;
    const Settings asAlice{{"ABANKING_LOCK_DIR", {}},
                           {"XDG_RUNTIME_DIR", runtime.path()},
                           {"USER", "alice"},
                           {"USERNAME", {}}};
    const auto first = startProgram(programFolder_.path(), asAlice);
    ASSERT_TRUE(waitForWindow(*first)) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(QDir(runtime.path()).filePath(lockName())));

    expectSecondStartEnds({{"ABANKING_LOCK_DIR", {}},
                           {"XDG_RUNTIME_DIR", runtime.path()},
                           {"USER", "bob"},
                           {"USERNAME", {}}});
    expectSecondStartEnds(
        {{"ABANKING_LOCK_DIR", {}}, {"XDG_RUNTIME_DIR", runtime.path()}, {"USER", {}}});
    closeWindow(*first);
}

TEST_F(SecondInstanceTest, WithoutRuntimeFolderTheLockIsInAFolderOfTheUsersOwn) {
    QTemporaryDir temporary;
    const Settings noRuntimeFolder{
        {"ABANKING_LOCK_DIR", {}}, {"XDG_RUNTIME_DIR", {}}, {"TMPDIR", temporary.path()}};
    const auto first = startProgram(programFolder_.path(), noRuntimeFolder);
    ASSERT_TRUE(waitForWindow(*first)) << first->readAllStandardError().toStdString();

    const QString ownFolder =
        QDir(temporary.path()).filePath(QStringLiteral("test_startup-%1").arg(::geteuid()));
    struct stat status {};
    // lstat does not follow a symbolic link, so a link planted at this path fails the S_ISDIR
    // check.
    ASSERT_EQ(::lstat(QFile::encodeName(ownFolder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    // The mask keeps the permission bits and the setuid, setgid and sticky bits, and drops the
    // file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFile::exists(QDir(ownFolder).filePath(lockName())));

    expectSecondStartEnds(noRuntimeFolder);
    closeWindow(*first);
}

// A world-writable folder with the expected name but owned by another user must be left alone.
// Giving it away needs privilege, so the test is skipped without that right.
TEST_F(SecondInstanceTest, AFolderOfAnotherUserIsNeverUsed) {
    QTemporaryDir temporary;
    const QString planted =
        QDir(temporary.path()).filePath(QStringLiteral("test_startup-%1").arg(::geteuid()));
    const QByteArray plantedPath = QFile::encodeName(planted);
    ASSERT_TRUE(QDir().mkdir(planted));
    ASSERT_EQ(::chmod(plantedPath.constData(), 0777), 0);
    if (::chown(plantedPath.constData(), kOtherUser, kOtherUser) != 0) {
        GTEST_SKIP() << "needs the right to give a folder to another user";
    }

    const auto first = startProgram(
        programFolder_.path(),
        {{"ABANKING_LOCK_DIR", {}}, {"XDG_RUNTIME_DIR", {}}, {"TMPDIR", temporary.path()}});
    ASSERT_TRUE(waitForWindow(*first)) << first->readAllStandardError().toStdString();
    // Still empty, so the lock went somewhere else.
    EXPECT_TRUE(QDir(planted).isEmpty());
    closeWindow(*first);
}

}  // namespace
