#pragma once

#include <QStringList>
#include <functional>

namespace bankdir {

// The program's start: screen adjustment off, SystemCode from the first "/" switch of
// arguments (program name first), the single-instance test, the server connection, then
// showMainWindow, which shows the main window without waiting for it.
//
// Returns the process exit status: 0 when the window is shown and also when an earlier
// instance runs (this one then ends silently without calling showMainWindow); non-zero after a
// start-up failure, which is shown in a message box with its number and description. The
// caller runs the event loop only when showMainWindow was called.
int Main(const QStringList& arguments, const std::function<void()>& showMainWindow);

// Clears the shared-object slots and closes and drops CompanyConnection.
void ReleaseGlobalObjects();

}  // namespace bankdir
