/*
 * Runs start-up in a fixed order. The first command-line switch sets SystemCode, with KO when it
 * is blank. The single-instance test comes next, then the server connection opens, and the main
 * window is shown last. A db::Error from the connection or from showing the window becomes a
 * critical message box and status 1. Only the earlier-instance path calls ReleaseGlobalObjects
 * here.
 */
#include "startup/mduStart.h"

#include "db/Error.h"
#include "startup/CommandLine.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/MessageBox.h"
#include "startup/ServerConnections.h"
#include "startup/SingleInstance.h"

namespace bankdir {

namespace {

constexpr std::int16_t kMaxCommandLineTokens = 100;
constexpr int kStartFailedStatus = 1;

void reportStartFailure(const db::Error& failure) {
    MsgBox(QStringLiteral("Run-time error '%1':\n\n%2")
               .arg(failure.number())
               .arg(failure.description()),
           vbCritical);
}

}  // namespace

int Main(const QStringList& arguments, const std::function<void()>& showMainWindow) {
    NoScreenAdjust = true;

    if (const auto switches = SplitCommandLine(arguments, kMaxCommandLineTokens);
        switches && !switches->isEmpty()) {
        SystemCode = switches->first();
    }
    // A value of blanks alone counts as none, so SystemCode is never left blank.
    if (TrimBlanks(SystemCode).isEmpty()) SystemCode = QStringLiteral("KO");

    if (EarlierInstanceRunning()) {
        ReleaseGlobalObjects();
        return kEarlierInstanceRunning;
    }

    try {
        OpenServerConnection();
        showMainWindow();
    } catch (const db::Error& failure) {
        reportStartFailure(failure);
        return kStartFailedStatus;
    }
    return 0;
}

void ReleaseGlobalObjects() {
    SharedParams.reset();
    SharedMessages.reset();
    SharedEditLog.reset();
    SharedObject.reset();
    if (CompanyConnection) {
        if (CompanyConnection->State() == db::adStateOpen) CompanyConnection->Close();
        CompanyConnection.reset();
    }
}

}  // namespace bankdir
