#include "startup/ProgramOptions.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

namespace bankdir {

namespace {

const QString kProgramName = QStringLiteral("abanking-update");
constexpr int kUsageError = 2;

// Qt's usage line names the executable through the application object, which does not exist
// yet; the program names itself.
QString helpText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    return QStringLiteral("Usage: %1 [options] [/SYSTEMCODE]").arg(kProgramName) +
           text.mid(text.indexOf(u'\n'));
}

}  // namespace

ProgramOptions ParseProgramOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Replaces the bank-branch directory (table abanking) in every company database\n"
        "from ABANKING.mdb beside the program or from the reference company database."));
    parser.addPositionalArgument(
        QStringLiteral("/SYSTEMCODE"),
        QStringLiteral("The accounting system's code; KO when none is given."),
        QStringLiteral("[/SYSTEMCODE]"));

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the name and version and exit."));
    const QCommandLineOption unattended(
        QStringLiteral("unattended"),
        QStringLiteral("Run without a person and without a display: answer Yes to the "
                       "warning, write every other message to standard error, print one line "
                       "per company and exit."));
    parser.addOptions({help, version, unattended});

    ProgramOptions options;
    if (!parser.parse(arguments)) {
        options.action = ProgramOptions::Action::Refuse;
        options.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.")
                           .arg(kProgramName, parser.errorText());
    } else if (parser.isSet(help)) {
        options.action = ProgramOptions::Action::PrintHelp;
        options.text = helpText(parser);
    } else if (parser.isSet(version)) {
        options.action = ProgramOptions::Action::PrintVersion;
        options.text = ProgramNameAndVersion();
    }
    options.unattended = parser.isSet(unattended);
    return options;
}

int FinishWithoutRunning(const ProgramOptions& options) {
    const bool refused = options.action == ProgramOptions::Action::Refuse;
    QTextStream out(refused ? stderr : stdout);
    out << options.text;
    if (!options.text.endsWith(u'\n')) out << '\n';
    return refused ? kUsageError : 0;
}

QString ProgramNameAndVersion() {
    return kProgramName + u' ' + QStringLiteral(ABANKING_VERSION);
}

}  // namespace bankdir
