#pragma once

#include <QProcessEnvironment>

namespace uitest {

// Qt reads some settings of the desktop only once, when the application starts: the scale
// factor and the language among them. A test of those runs itself again in a new process of
// this test program whose environment holds the desktop's settings; that process runs only the
// same test, and InChildProcess() tells the test which side it is on.

// True in a process started by RunThisTestInChildProcess.
bool InChildProcess();

// Runs the current test in a new process with this environment and expects it to pass; the
// child's output is shown when it fails.
void RunThisTestInChildProcess(QProcessEnvironment environment);

// This process's environment with the language settings replaced by LANG=locale.
QProcessEnvironment EnvironmentWithLanguage(const QString& locale);

}  // namespace uitest
