#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace bankdir {

// What the command line asks for. Reading it needs no application object and no display, so
// --help and --version answer before anything else starts.
struct ProgramOptions {
    enum class Action {
        Run,           // start the program
        PrintHelp,     // print text to standard output, exit 0
        PrintVersion,  // print text to standard output, exit 0
        ListRuns,      // list the runs of the state folder, exit 0
        Refuse,        // print text to standard error, exit 2
    };
    Action action = Action::Run;
    QString text;  // the help, the version line or what is wrong with the command line

    bool unattended = false;        // --unattended: answer the window's questions, print a summary
    bool dryRun = false;            // --dry-run: an unattended run that changes nothing
    bool backup = true;             // off with --no-backup, for one unattended run
    bool allowLargeChange = false;  // --allow-large-change: replace also wholesale rewrites
    int jobs = 1;                   // --jobs N: companies an unattended run replaces at once
    std::optional<QString> restoreFolder;  // --restore <run folder>: put backups back
    std::optional<QString> company;        // --company <database>: only this one's backup
    bool force = false;  // --force: a restore also takes backups without a check line
};

// Reads arguments (program name first). Options begin with "-" or "--"; every other argument,
// such as an old "/X" switch, is left for SplitCommandLine, which sees the whole list.
ProgramOptions ParseProgramOptions(const QStringList& arguments);

// Prints the text of an action other than Run where it belongs and returns the exit status.
int FinishWithoutRunning(const ProgramOptions& options);

// The program's name and version, as --version prints them: "abanking-update 5.0".
QString ProgramNameAndVersion();

}  // namespace bankdir
