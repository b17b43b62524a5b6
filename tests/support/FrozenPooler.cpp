/*
 * Pauses the test server's pgbouncer and makes sure it comes back. The constructor reads the
 * pooler's pid and starts a detached shell that sends SIGCONT after the given seconds; only then
 * does it send SIGSTOP. This way a test that dies while the pooler is paused still gets it back.
 * resume, also run by the destructor, continues the pooler, ends the helper with SIGTERM and
 * zeroes both pids, so a second call does nothing.
 */
#include "support/FrozenPooler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <stdexcept>

namespace testsupport {
namespace {

// pgbouncer's pid, from the pid file in the test server's folder (tests/server/server.sh).
pid_t PoolerPid() {
    QFile pidFile(QDir(qEnvironmentVariable("KOS_TEST_SERVER_DIR"))
                      .filePath(QStringLiteral("pgbouncer/pgbouncer.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test server's pgbouncer.pid cannot be read: " +
                                 pidFile.errorString().toStdString());
    bool isNumber = false;
    const int pid = pidFile.readLine().trimmed().toInt(&isNumber);
    // With zero or a negative number, kill would address process groups rather than one process,
    // and pid 1 is init.
    if (!isNumber || pid <= 1) throw std::runtime_error("pgbouncer.pid holds no pid");
    return pid;
}

}  // namespace

FrozenPooler::FrozenPooler(std::chrono::seconds atMost) : pooler_(PoolerPid()) {
    // The switch ends quietly when told to (SIGTERM), taking its sleep with it.
    const QString script = QStringLiteral(
        "trap 'kill $sleeper; exit 0' TERM; sleep \"$1\" & sleeper=$!; wait $sleeper; "
        "kill -CONT \"$2\"");
    // The helper starts before the stop. In the script, "dead-mans-switch" becomes $0, the seconds
    // $1 and the pooler's pid $2.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), script, QStringLiteral("dead-mans-switch"),
                                  QString::number(atMost.count()), QString::number(pooler_)},
                                 {}, &deadMansSwitch_))
        throw std::runtime_error("the helper that resumes pgbouncer did not start");
    if (::kill(pooler_, SIGSTOP) != 0) {
        // A constructor that throws gets no destructor run, so the helper has to be ended here.
        resume();
        throw std::runtime_error("pgbouncer could not be stopped");
    }
}

FrozenPooler::~FrozenPooler() {
    resume();
}

void FrozenPooler::resume() {
    if (pooler_ != 0) ::kill(pooler_, SIGCONT);
    // SIGTERM runs the helper's trap, which kills its sleep and exits without sending SIGCONT a
    // second time.
    if (deadMansSwitch_ > 0) ::kill(static_cast<pid_t>(deadMansSwitch_), SIGTERM);
    pooler_ = 0;
    deadMansSwitch_ = 0;
}

}  // namespace testsupport
