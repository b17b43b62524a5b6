#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "db/Connection.h"
#include "history/BackupRuns.h"
#include "update/DirectoryChanges.h"
#include "update/ProgressWindow.h"
#include "update/SourceDirectory.h"

namespace bankdir {

// How one company's replacement ended.
struct ReplaceOutcome {
    bool replaced = false;
    // The rows written were read back, before the commit, and were the source's rows.
    bool verified = false;
    // A stop signal came first: rolled back, the rows as they were.
    bool stopped = false;
    long rows = 0;                            // rows written when replaced
    QString description;                      // what failed otherwise
    std::optional<long> rowsBefore;           // the company's rows before, when they were counted
    QString backupFile;                       // where they were backed up; empty when not
    std::optional<DirectoryChanges> changes;  // what it changes (would change), when compared
    // A person chose to keep the company's directory (LargeChangeRule::Ask): nothing to report.
    bool declined = false;
};

// What becomes of a company that the new directory would rewrite wholesale (LargeChange.h).
enum class LargeChangeRule {
    Refuse,  // it is not replaced, and fails with the counts
    Ask,     // a Yes/No box with the counts decides, No by default
    Allow,   // it is replaced as any other
};

// How a company's replacement is done.
struct ReplaceOptions {
    // Rehearse only: the whole replacement, compared with the company's rows, then rolled back.
    bool dryRun = false;
    // Where each company's rows are backed up before they are deleted; no backup when null.
    RunBackupFolder* backups = nullptr;
    // For a preview of a run with backups: why they could not be written, if they could not.
    std::optional<QString> backupProblem;
    // The source's rows prepared for comparing, made once for the run; made for the company
    // when null.
    const IncomingDirectory* incoming = nullptr;
    LargeChangeRule largeChange = LargeChangeRule::Refuse;
    // Told when the company's rows are about to be written (its old rows backed up and
    // deleted), when the run mostly waits for the server.
    std::function<void()> onWritingRows;
};

// The table statements work on for database: database.dbo.abanking. Throws db::Error, before
// anything touches the server, when database is not a name that statements may carry unquoted.
QString CheckedBankTable(const QString& database);

// Shows a failure of one company's replacement: "Del_TempFile--->" and its description.
void ReportReplaceFailure(const QString& description);

// Replaces every row of abanking in database, through company, with the rows of source. The
// table is locked, compared with source (a source with rows that would rewrite it wholesale
// goes by options.largeChange), backed up (options.backups), emptied, filled and read back in one
// transaction, which is committed only when the rows read back are the source's rows as the
// server stores them (ReadBack.h). So a failure, a backup that cannot be written or a row that
// did not arrive whole included, leaves the company's rows as they were,
// and a second run at the same time waits and then replaces them again. A failure is returned
// (outcome.description), never thrown and not shown: the caller reports it
// (ReportReplaceFailure) where it may show a box.
ReplaceOutcome ReplaceBankTable(db::Connection& company, const QString& database,
                                ProgressWindow& window, const SourceDirectory& source,
                                const ReplaceOptions& options = {});

}  // namespace bankdir
