/*
 * Turns the command line into a ProgramOptions before any application object exists.
 * ParseProgramOptions declares every option on a QCommandLineParser, parses, and then walks one
 * chain of checks in which the first broken rule makes the action Refuse, with a message naming
 * the program. Only when all checks pass do --help, --version and --list-runs choose their action,
 * in that order of precedence. The flags are filled from the parser afterwards, whatever the
 * action. FinishWithoutRunning then prints the text of a non-Run action to standard output, or to
 * standard error for a refusal, and returns the exit status.
 */
#include "startup/ProgramOptions.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

#include "startup/PrintableText.h"

namespace bankdir {

namespace {

const QString kProgramName = QStringLiteral("abanking-update");
// Exit status of a refused command line, as FinishWithoutRunning returns it; every other action
// that function finishes exits with 0.
constexpr int kUsageError = 2;
// Each job holds a connection, and the server's sessions are shared with every user.
constexpr int kMostJobs = 16;

// The number of --jobs, when it is a whole number from 1 to kMostJobs.
std::optional<int> jobCount(const QString& text) {
    // Text that is not a whole number, such as "" or "4x", leaves isNumber false; "0" and "17"
    // parse but are out of range, so only 1 to 16 yield a count.
    bool isNumber = false;
    const int count = text.toInt(&isNumber);
    if (!isNumber || count < 1 || count > kMostJobs) return std::nullopt;
    return count;
}

// Qt's usage line names the executable through the application object, which does not exist
// yet; the program names itself.
QString helpText(const QCommandLineParser& parser) {
    // Qt's help begins with its own usage line; everything from the first line break on is kept
    // under the program's usage line.
    const QString text = parser.helpText();
    return QStringLiteral("Usage: %1 [options] [/SYSTEMCODE]").arg(kProgramName) +
           text.mid(text.indexOf(u'\n'));
}

// Why parser refused arguments. Qt names unknown options without their dashes ("bogus" for
// "--bogus"); the operator sees them as typed.
QString parseFailure(const QCommandLineParser& parser, const QStringList& arguments) {
    // Without unknown options the failure is a different one, such as an option missing its value,
    // and Qt's own text is used.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) return parser.errorText();
    QStringList typed;
    // mid(1) skips the program name; after "--" every argument is positional, so nothing there can
    // be an unknown option.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--")) break;
        if (!argument.startsWith(u'-')) continue;
        // For "--bogus=3" the option is "--bogus" and the name compared with Qt's list is "bogus";
        // "-platform" likewise gives "platform".
        const QString option = argument.section(u'=', 0, 0);
        QString name = option;
        while (name.startsWith(u'-')) name.remove(0, 1);
        if (unknown.contains(name)) typed << QuotedForPrinting(option);
    }
    // An option typed twice is named once, and the count that is left chooses between the singular
    // and the plural sentence.
    typed.removeDuplicates();
    return (typed.size() == 1 ? QStringLiteral("Unknown option %1.")
                              : QStringLiteral("Unknown options %1."))
        .arg(typed.join(QStringLiteral(", ")));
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
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("Show what an unattended run would do, company by company, and change "
                       "nothing: no server change, no backup, no log line."));
    const QCommandLineOption noBackup(
        QStringLiteral("no-backup"),
        QStringLiteral("With --unattended: do not back up the companies' rows before they are "
                       "replaced."));
    const QCommandLineOption allowLargeChange(
        QStringLiteral("allow-large-change"),
        QStringLiteral("With --unattended or --dry-run: replace also a company whose directory the "
                       "source would rewrite wholesale (more than half of the banks it shares "
                       "with the source changed, or a column emptied or equal to another one), "
                       "which is otherwise left as it was and fails."));
    const QCommandLineOption jobs(
        QStringLiteral("jobs"),
        QStringLiteral("With --unattended or --dry-run: replace up to N companies at once, each "
                       "in its own connection and transaction (1 to %1; default 1).")
            .arg(kMostJobs),
        QStringLiteral("N"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Put back the bank directories backed up by one run (a folder, or its name "
                       "under the backups folder), without a person."),
        QStringLiteral("run folder"));
    const QCommandLineOption company(
        QStringLiteral("company"),
        QStringLiteral("With --restore: only this company database's backup."),
        QStringLiteral("database"));
    const QCommandLineOption force(
        QStringLiteral("force"),
        QStringLiteral("With --restore: also restore backups without a check line, as earlier "
                       "versions wrote them."));
    const QCommandLineOption listRuns(
        QStringLiteral("list-runs"),
        QStringLiteral("List the runs recorded in the state folder, newest first, and whether "
                       "each can be restored."));
    parser.addOptions({help, version, unattended, dryRun, noBackup, allowLargeChange, jobs, restore,
                       company, force, listRuns});

    ProgramOptions options;
    // Sets only action and text; with the reason "--force goes with --restore." the text reads
    // "abanking-update: --force goes with --restore." followed by a second line pointing to
    // --help.
    const auto refuse = [&options](const QString& reason) {
        options.action = ProgramOptions::Action::Refuse;
        options.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.")
                           .arg(kProgramName, reason);
    };
    // The first rule that fails decides the message, and the refusals come before --help and
    // --version, so "--help --force" is refused rather than answered.
    if (!parser.parse(arguments)) {
        refuse(parseFailure(parser, arguments));
    } else if (parser.isSet(noBackup) && !parser.isSet(unattended)) {
        refuse(QStringLiteral("--no-backup is for --unattended runs."));
    } else if (parser.isSet(jobs) && !(parser.isSet(unattended) || parser.isSet(dryRun))) {
        refuse(QStringLiteral("--jobs goes with --unattended or --dry-run."));
    } else if (parser.isSet(allowLargeChange) &&
               !(parser.isSet(unattended) || parser.isSet(dryRun))) {
        refuse(QStringLiteral("--allow-large-change goes with --unattended or --dry-run."));
    } else if (parser.isSet(restore) && parser.isSet(allowLargeChange)) {
        refuse(QStringLiteral("--restore does not go with --allow-large-change."));
    } else if (parser.isSet(jobs) && !jobCount(parser.value(jobs))) {
        refuse(QStringLiteral("--jobs takes a number from 1 to %1, not %2.")
                   .arg(kMostJobs)
                   .arg(QuotedForPrinting(parser.value(jobs))));
    } else if (parser.isSet(company) && !parser.isSet(restore)) {
        refuse(QStringLiteral("--company goes with --restore."));
    } else if (parser.isSet(force) && !parser.isSet(restore)) {
        refuse(QStringLiteral("--force goes with --restore."));
    } else if (parser.isSet(restore) && (parser.isSet(dryRun) || parser.isSet(noBackup))) {
        refuse(QStringLiteral("--restore does not go with --dry-run or --no-backup."));
    } else if (parser.isSet(restore) && parser.value(restore).isEmpty()) {
        refuse(QStringLiteral("--restore needs the name or path of a run folder."));
    } else if (parser.isSet(listRuns) &&
               (parser.isSet(unattended) || parser.isSet(dryRun) || parser.isSet(restore))) {
        refuse(QStringLiteral("--list-runs goes alone."));
    } else if (parser.isSet(help)) {
        options.action = ProgramOptions::Action::PrintHelp;
        options.text = helpText(parser);
    } else if (parser.isSet(version)) {
        options.action = ProgramOptions::Action::PrintVersion;
        options.text = ProgramNameAndVersion();
    } else if (parser.isSet(listRuns)) {
        options.action = ProgramOptions::Action::ListRuns;
    }
    // A preview and a restore run without a person, as an unattended run does.
    options.unattended = parser.isSet(unattended) || parser.isSet(dryRun) || parser.isSet(restore);
    // These fields are filled whatever the action, a refused one included.
    options.dryRun = parser.isSet(dryRun);
    options.backup = !parser.isSet(noBackup);
    options.allowLargeChange = parser.isSet(allowLargeChange);
    // For a refused command line with a bad --jobs value the count falls back to 1; otherwise
    // jobCount has already passed the value.
    if (parser.isSet(jobs)) options.jobs = jobCount(parser.value(jobs)).value_or(1);
    if (parser.isSet(restore)) options.restoreFolder = parser.value(restore);
    if (parser.isSet(company)) options.company = parser.value(company);
    options.force = parser.isSet(force);
    return options;
}

int FinishWithoutRunning(const ProgramOptions& options) {
    const bool refused = options.action == ProgramOptions::Action::Refuse;
    QTextStream out(refused ? stderr : stdout);
    out << options.text;
    // Refusal texts end without a line break, so one is added; a text that already ends with one
    // gets no second.
    if (!options.text.endsWith(u'\n')) out << '\n';
    return refused ? kUsageError : 0;
}

QString ProgramNameAndVersion() {
    // ABANKING_VERSION must expand to a string literal defined at build time, as QStringLiteral
    // accepts nothing else.
    return kProgramName + u' ' + QStringLiteral(ABANKING_VERSION);
}

}  // namespace bankdir
