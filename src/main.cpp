#include <QApplication>
#include <memory>

#include "startup/MessageBox.h"
#include "startup/mduStart.h"
#include "ui/QtMessageBoxService.h"
#include "ui/frmAdjustDB.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bankdir::QtMessageBoxService messageBoxes;
    bankdir::SetMessageBoxService(&messageBoxes);

    std::unique_ptr<bankdir::frmAdjustDB> mainWindow;
    const int status = bankdir::Main(QCoreApplication::arguments(), [&mainWindow] {
        mainWindow = std::make_unique<bankdir::frmAdjustDB>();
        mainWindow->show();
    });
    if (!mainWindow) return status;
    return QApplication::exec();
}
