#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

#include "startup/CoreDumps.h"
#include "startup/MessageBox.h"
#include "startup/mduStart.h"
#include "ui/QtMessageBoxService.h"
#include "ui/frmAdjustDB.h"
#include "update/UnattendedRun.h"

namespace {

// "--unattended": the same start-up, window and run, without a person.
bool IsUnattended(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--unattended") == 0) return true;
    return false;
}

// Without a display, an unattended run draws its window off screen.
void UseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

constexpr int kStartupFailed = 2;

}  // namespace

int main(int argc, char* argv[]) {
    bankdir::DisableCoreDumps();
    const bool unattended = IsUnattended(argc, argv);
    if (unattended) UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    bankdir::QtMessageBoxService windowBoxes;
    bankdir::UnattendedMessageBox unattendedBoxes;
    bankdir::SetMessageBoxService(
        unattended ? static_cast<bankdir::MessageBoxService*>(&unattendedBoxes) : &windowBoxes);

    std::unique_ptr<bankdir::frmAdjustDB> mainWindow;
    const int status = bankdir::Main(QCoreApplication::arguments(), [&mainWindow] {
        mainWindow = std::make_unique<bankdir::frmAdjustDB>();
        mainWindow->show();
    });
    if (status == bankdir::kEarlierInstanceRunning) {
        // The window mode ends silently; an unattended caller needs to know nothing was done.
        if (!unattended) return 0;
        std::fprintf(stderr, "%s: another run is in progress\n",
                     qUtf8Printable(QCoreApplication::applicationName()));
        return kStartupFailed;
    }
    if (!mainWindow) return unattended && status != 0 ? kStartupFailed : status;
    if (!unattended) return QApplication::exec();

    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(*mainWindow);
    QTextStream out(stdout);
    bankdir::PrintRunSummary(summary, out);
    return bankdir::RunExitStatus(summary);
}
