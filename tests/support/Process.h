#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <ostream>

namespace testsupport {

// How a program that a test started ended.
struct Finished {
    bool crashed = false;  // killed by a signal (Qt's abort among them) or never started
    int status = -1;       // exit status when it did not crash
    QByteArray out;
    QByteArray err;
};

// Runs program with arguments and environment, without standard input, and waits (boundedly)
// for its end; a program still running then is killed and counts as crashed.
Finished runProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// For failure messages: status and both outputs.
void PrintTo(const Finished& finished, std::ostream* out);

}  // namespace testsupport
