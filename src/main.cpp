/*
 * Starts the program. Before anything else it disables core dumps, treats hitting the file size
 * limit as a write failure and ignores broken connections, then it parses the options. Listing
 * runs and the other non-run actions finish without Qt. A run needs a display unless it is
 * unattended, in which case it draws off screen. The start-up routine calls back once it has
 * started; an interactive run then enters the event loop, while an unattended run performs a
 * restore or the update and turns its result into the exit status.
 */
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "db/Error.h"
#include "db/ProcessSockets.h"
#include "history/FileSizeLimit.h"
#include "history/RunList.h"
#include "startup/CoreDumps.h"
#include "startup/MessageBox.h"
#include "startup/PrivateFolder.h"
#include "startup/ProgramOptions.h"
#include "startup/mduStart.h"
#include "ui/QtMessageBoxService.h"
#include "ui/QtTranslations.h"
#include "ui/frmAdjustDB.h"
#include "update/RestoreRun.h"
#include "update/StopSignals.h"
#include "update/UnattendedRun.h"

namespace {

// All three failures share exit status 2.
constexpr int kStartupFailed = 2;
constexpr int kNoDisplay = 2;
constexpr int kStateFolderRefused = 2;

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --list-runs: the runs of the state folder on standard output; needs no server and no display.
int ListRuns() {
    try {
        QTextStream(stdout) << bankdir::RunListText();
        return 0;
    } catch (const db::Error& refused) {
        QTextStream(stderr) << "abanking-update: " << refused.description() << '\n';
        return kStateFolderRefused;
    }
}

// Qt aborts when it finds no display; with none of these set it would find none.
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[]) {
    bankdir::DisableCoreDumps();
    bankdir::TreatFileSizeLimitAsWriteFailure();
    db::IgnoreBrokenConnections();
    const bankdir::ProgramOptions options = bankdir::ParseProgramOptions(ArgumentsOf(argc, argv));
    if (options.action == bankdir::ProgramOptions::Action::ListRuns) return ListRuns();
    if (options.action != bankdir::ProgramOptions::Action::Run)
        return bankdir::FinishWithoutRunning(options);
    if (!DisplayAvailable()) {
        if (!options.unattended) {
            QTextStream(stderr) << "abanking-update: no display (DISPLAY and WAYLAND_DISPLAY are "
                                   "not set); --unattended runs without one\n";
            return kNoDisplay;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");  // the unattended run draws off screen
    }
    // Named as the application object will name the program.
    bankdir::ProvideRuntimeFolder(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());

    QApplication app(argc, argv);
    bankdir::InstallQtTranslations(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("abanking-update"));
    bankdir::QtMessageBoxService windowBoxes;
    bankdir::UnattendedMessageBox unattendedBoxes;
    // Unattended runs use the message box service that needs no user and the others use the window
    // boxes; both objects live on main's stack until it returns.
    bankdir::SetMessageBoxService(options.unattended
                                      ? static_cast<bankdir::MessageBoxService*>(&unattendedBoxes)
                                      : &windowBoxes);

    // A restore needs the start-up's connection and login choice, not the window.
    const bool showsWindow = !options.restoreFolder;
    // Set only by the callback, so it tells whether start-up got far enough to begin a run.
    bool started = false;
    std::unique_ptr<bankdir::frmAdjustDB> mainWindow;
    // For a restore the callback creates no window, and mainWindow stays empty; the restore path
    // below does not use it.
    const int status = bankdir::Main(QCoreApplication::arguments(), [&] {
        started = true;
        if (!showsWindow) return;
        mainWindow = std::make_unique<bankdir::frmAdjustDB>();
        mainWindow->show();
    });
    if (status == bankdir::kEarlierInstanceRunning) {
        // The window mode ends silently; an unattended caller needs to know nothing was done.
        if (!options.unattended) return 0;
        std::fprintf(stderr, "%s: another run is in progress\n",
                     qUtf8Printable(QCoreApplication::applicationName()));
        return kStartupFailed;
    }
    // For example, an unattended start-up that failed with status 1 exits with 2, while a windowed
    // one returns its status as it is.
    if (!started) return options.unattended && status != 0 ? kStartupFailed : status;
    // A normal run hands control to the event loop with the window shown.
    if (!options.unattended) return QApplication::exec();

    QTextStream out(stdout);
    if (options.restoreFolder)
        return bankdir::RunRestore({.runFolder = *options.restoreFolder,
                                    .company = options.company,
                                    .force = options.force},
                                   out);
    // Signal handlers are installed only for the unattended update, whose summary then records the
    // signal that stopped it.
    bankdir::StopOnSignals();
    // mainWindow exists here because showsWindow was true, there being no restore folder.
    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(
        *mainWindow, {.unattended = true,
                      .dryRun = options.dryRun,
                      .backup = options.backup,
                      .allowLargeChange = options.allowLargeChange,
                      .jobs = options.jobs,
                      .onCompanyEnded = bankdir::PrintEachCompanyAsItEnds(options.dryRun)});
    if (summary.stopSignal != 0)
        QTextStream(stderr) << "abanking-update: " << bankdir::StoppedLine(summary) << '\n';
    return bankdir::RunExitStatus(summary);
}
