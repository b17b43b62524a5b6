// abanking-screenshot <file.png> [--busy] [--program-folder <folder>]
//
// Loads the main window as the program does (settings from the data folder of the program
// folder, by default this tool's own folder) and writes a PNG of it. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another. --busy shows the progress frame at 50 %.

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>

#include "db/Error.h"
#include "startup/Globals.h"
#include "ui/frmAdjustDB.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file.png"), QStringLiteral("Picture to write"));
    const QCommandLineOption busy(QStringLiteral("busy"),
                                  QStringLiteral("Show the progress frame at 50 %"));
    const QCommandLineOption programFolder(
        QStringLiteral("program-folder"),
        QStringLiteral("Folder whose data folder holds Server.ini"), QStringLiteral("folder"));
    parser.addOption(busy);
    parser.addOption(programFolder);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);

    bankdir::NoScreenAdjust = true;  // as after start-up
    try {
        auto environment = bankdir::frmAdjustDB::Environment::current();
        if (parser.isSet(programFolder)) environment.programFolder = parser.value(programFolder);
        bankdir::frmAdjustDB window(environment);
        window.show();
        if (parser.isSet(busy)) {
            window.EnableButtons(false);
            window.Processing(100, {});
            window.ShowProgress(50, {});
        }
        QApplication::processEvents();
        const QString file = parser.positionalArguments().constFirst();
        if (!window.grab().save(file, "PNG")) {
            QTextStream(stderr) << "Cannot write " << file << Qt::endl;
            return 1;
        }
    } catch (const db::Error& failure) {
        QTextStream(stderr) << failure.number() << ": " << failure.description() << Qt::endl;
        return 1;
    }
    return 0;
}
