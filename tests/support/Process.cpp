/*
 * Runs a program for a test and records how it ended. runProgram starts it with the given
 * environment and standard input from the null device. It waits up to two minutes for the start
 * and again for the end, and kills the program if it outlasts that. It returns the exit status or
 * a crash flag along with both outputs; PrintTo formats that record for failure messages.
 */
#include "support/Process.h"

#include <QProcess>

namespace testsupport {

namespace {

constexpr int kProgramTimeoutMs = 120'000;

}  // namespace

Finished runProgram(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    Finished finished;
    if (!process.waitForStarted(kProgramTimeoutMs)) {
        finished.err = process.errorString().toUtf8();
        // Qt's error text goes into err; crashed and status keep their defaults.
        return finished;
    }
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        // After kill, exitStatus is CrashExit, so the result counts as crashed with status -1.
        process.waitForFinished();
    }
    finished.crashed = process.exitStatus() != QProcess::NormalExit;
    finished.status = finished.crashed ? -1 : process.exitCode();
    // Both outputs are read only after the end, each in one piece.
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

void PrintTo(const Finished& finished, std::ostream* out) {
    *out << (finished.crashed ? std::string("crashed")
                              : "status " + std::to_string(finished.status))
         << "\n--- standard output:\n"
         << finished.out.toStdString() << "\n--- standard error:\n"
         << finished.err.toStdString();
}

}  // namespace testsupport
