/*
 * Runs an Access-file read in a forked child, so a damaged file that crashes or hangs the reader
 * cannot take the program down with it. readInChildProcess forks with a pipe between the two
 * processes. The child runs the work, encodes its rows or error with encodeMdbReply, writes the
 * reply and exits. The parent collects bytes until the pipe closes or stays silent for
 * kSilenceLimitSeconds, then reaps the child, killing it first if it fell silent. It returns the
 * decoded reply; a reply that does not decode becomes a failure naming the signal or the missing
 * answer.
 */
#include "db/MdbChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/Error.h"
#include "db/MdbReply.h"

namespace db {

namespace {

// Far longer than the largest Access file (2 GB) takes to read.
constexpr int kSilenceLimitSeconds = 120;

Error readerFailure(const QString& fileName, const QString& what) {
    return Error(Error::kDriverFailure,
                 QStringLiteral("The Access file %1 could not be read: %2.").arg(fileName, what));
}

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        // A failed or zero-length write ends the reply early; the parent is left with whatever
        // arrived.
        if (written <= 0) return;
        done += written;
    }
}

[[noreturn]] void runChild(int replyFd, const QString& fileName,
                           const std::function<RowSet()>& work) {
    // Whatever the reader prints goes nowhere instead of into the program's output streams.
    const int nullDevice = open("/dev/null", O_RDWR);
    if (nullDevice >= 0) {
        dup2(nullDevice, STDOUT_FILENO);
        dup2(nullDevice, STDERR_FILENO);
    }
    QByteArray reply;
    try {
        reply = encodeMdbReply(work());
    } catch (const Error& error) {
        reply = encodeMdbReply(error);
    } catch (const std::exception& failure) {  // e.g. a damaged size asking for all memory
        reply = encodeMdbReply(readerFailure(
            fileName,
            QStringLiteral("it looks damaged (%1)").arg(QString::fromLocal8Bit(failure.what()))));
    }
    writeAll(replyFd, reply);
    _exit(0);  // no exit handlers: they belong to the program, not to this copy of it
}

// Everything the child writes until it closes its end; false when it stayed silent too long.
bool collectReply(int fd, QByteArray& reply) {
    char buffer[1 << 16];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        // The time-out starts afresh for each chunk, so the limit applies to silence, not to the
        // read's total time.
        const int ready = poll(&waiting, 1, kSilenceLimitSeconds * 1000);
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            // A failing poll is treated as the end of the reply, which is then decoded as it
            // stands.
            return true;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the child has closed its end, normally by exiting.
        if (got <= 0) return true;
        reply.append(buffer, got);
    }
}

}  // namespace

RowSet readInChildProcess(const QString& fileName, const std::function<RowSet()>& work) {
    int fds[2];
    // O_CLOEXEC keeps the pipe from passing into any program this process later executes.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw readerFailure(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t child = fork();
    if (child < 0) {
        const int cause = errno;
        close(fds[0]);
        close(fds[1]);
        throw readerFailure(fileName, QString::fromLocal8Bit(std::strerror(cause)));
    }
    if (child == 0) {
        close(fds[0]);
        // runChild never returns, so the child never reaches the parent's code below.
        runChild(fds[1], fileName, work);
    }
    // The parent must drop its copy of the write end; otherwise the pipe would never reach end of
    // file and collectReply would wait out the silence limit.
    close(fds[1]);
    QByteArray reply;
    const bool answered = collectReply(fds[0], reply);
    close(fds[0]);
    // Killed before waiting, so that waitpid does not block on a hung child.
    if (!answered) kill(child, SIGKILL);
    int status = 0;
    // Reaping the child here, retried on EINTR, leaves no finished process behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered)
        throw readerFailure(fileName, QStringLiteral("reading it had not finished after %1 "
                                                     "seconds; the file looks damaged")
                                          .arg(kSilenceLimitSeconds));
    // A reply that decodes is used whatever the exit status was.
    if (auto rows = decodeMdbReply(reply)) return std::move(*rows);
    if (WIFSIGNALED(status))
        throw readerFailure(fileName, QStringLiteral("the file is damaged (the reader stopped on "
                                                     "signal %1)")
                                          .arg(WTERMSIG(status)));
    throw readerFailure(fileName,
                        QStringLiteral("the file is damaged (the reader gave no answer)"));
}

}  // namespace db
