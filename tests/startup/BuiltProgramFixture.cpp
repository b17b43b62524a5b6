/*
 * Gives each test a copy of the built program in a temporary program folder whose DATA is a
 * symbolic link to a separate settings folder. The processes it starts are owned by processes_ so
 * that TearDown can kill and reap them. environment() points the lock, runtime and state folders
 * at per-test temporary folders, and shareWithOtherUser must run before startAsOtherUser so that
 * user can use them.
 */
#include "BuiltProgramFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "program/ProgramFixture.h"

namespace startuptest {

void BuiltProgramTest::SetUp() {
    const QDir top(folder_.path());
    ASSERT_TRUE(folder_.isValid() && lockDir_.isValid() && runtimeDir_.isValid() &&
                stateDir_.isValid() && top.mkdir("program") && top.mkdir("settings"));
    // settingsFolder() resolves every link in the temporary path, so DATA points at the real
    // folder.
    ASSERT_TRUE(QFile::link(settingsFolder(), top.filePath("program/DATA")));
    ASSERT_TRUE(QFile::copy(kBuiltProgram, programPath()));
    ASSERT_TRUE(QFile::copy(QFileInfo(kBuiltProgram).dir().filePath("DATA/logins.ini"),
                            QDir(settingsFolder()).filePath("logins.ini")));
    QFile serverIni(QDir(settingsFolder()).filePath("Server.ini"));
    ASSERT_TRUE(serverIni.open(QIODevice::WriteOnly));
    serverIni.write(programtest::ServerNameLine());
}

void BuiltProgramTest::TearDown() {
    // Each process is killed and given up to 60 s to end, so none outlives the test while still
    // holding its lock.
    for (const auto& process : processes_) {
        process->kill();
        process->waitForFinished(60'000);
    }
}

QProcessEnvironment BuiltProgramTest::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
    environment.insert("XDG_RUNTIME_DIR", runtimeDir_.path());
    environment.insert("XDG_STATE_HOME", stateDir_.path());
    return environment;
}

QProcess& BuiltProgramTest::start(const QStringList& arguments,
                                  const QProcessEnvironment& environment,
                                  const std::function<void()>& inChild) {
    return startProcess(programPath(), arguments, environment, inChild);
}

QProcess& BuiltProgramTest::startAsOtherUser(const QStringList& arguments) {
    return startProcess("setpriv", asOtherUser(programPath(), arguments), environment());
}

QProcess& BuiltProgramTest::startProcess(const QString& program, const QStringList& arguments,
                                         const QProcessEnvironment& environment,
                                         const std::function<void()>& inChild) {
    // The unique_ptr keeps the QProcess at one address as the vector grows, so the returned
    // reference stays valid until the fixture is destroyed.
    auto& process = processes_.emplace_back(std::make_unique<QProcess>());
    process->setProcessEnvironment(environment);
    // The modifier runs in the forked child before the program is executed, for example to lower a
    // resource limit.
    if (inChild) process->setChildProcessModifier(inChild);
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted(60'000));
    return *process;
}

testsupport::Finished BuiltProgramTest::run(const QStringList& arguments,
                                            const QProcessEnvironment& environment) const {
    return testsupport::runProgram(programPath(), arguments, environment);
}

bool BuiltProgramTest::waitForLock(const QProcess& process, const QString& folder, uid_t user) {
    const QString lock = QDir(folder).filePath(QStringLiteral("abanking-update-%1.lock").arg(user));
    // At most 3000 tries 20 ms apart, about 60 s, stopping as soon as the process is no longer
    // running; the lock counts as held only once its file is non-empty.
    for (int attempt = 0; attempt < 3000 && process.state() == QProcess::Running; ++attempt) {
        if (QFileInfo(lock).size() > 0) return true;
        QThread::msleep(20);
    }
    return false;
}

bool BuiltProgramTest::waitForLock(const QProcess& process) const {
    return waitForLock(process, lockDir_.path(), ::geteuid());
}

void BuiltProgramTest::shareWithOtherUser() {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    // Mode 0755 lets the other user enter this folder and so reach the program and settings
    // folders below it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
    for (const QTemporaryDir* folder : {&lockDir_, &runtimeDir_, &stateDir_}) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(folder->path()).constData(), kOtherUserId, kOtherUserId), 0);
    }
}

QStringList BuiltProgramTest::asOtherUser(const QString& program, const QStringList& arguments) {
    const QString id = QString::number(kOtherUserId);
    // setpriv sets the real and effective user and group ids to that id and drops the
    // supplementary groups before running program.
    return QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", program} + arguments;
}

QString BuiltProgramTest::programPath() const {
    return QDir(programFolder()).filePath("abanking-update");
}

QString BuiltProgramTest::programFolder() const {
    return QDir(folder_.path()).filePath("program");
}

QString BuiltProgramTest::settingsFolder() const {
    return QFileInfo(QDir(folder_.path()).filePath("settings")).canonicalFilePath();
}

}  // namespace startuptest
