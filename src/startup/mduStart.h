#pragma once

#include <QStringList>
#include <functional>

namespace bankdir {

// The program's start: screen adjustment off, SystemCode from the first "/" switch of
// arguments (program name first), the single-instance test, the server connection, then
// showMainWindow, which shows the main window without waiting for it.
//
// Returns 0 when the window is shown; kEarlierInstanceRunning when an earlier instance runs
// (this one then ends without calling showMainWindow and without a message: the caller decides
// what the user is told); non-zero after a start-up failure, which is shown in a message box
// with its number and description. The caller runs the event loop only when showMainWindow was
// called.
int Main(const QStringList& arguments, const std::function<void()>& showMainWindow);

// Main's result when an earlier instance runs; not an exit status of the program.
inline constexpr int kEarlierInstanceRunning = -1;

// Clears the shared-object slots and closes and drops CompanyConnection.
void ReleaseGlobalObjects();

}  // namespace bankdir
