#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "update/DirectoryChanges.h"
#include "update/ProgressWindow.h"

namespace bankdir {

// What became of one company of a run.
struct CompanyResult {
    // RolledBack: stopped by a signal before its commit, its rows as they were.
    enum class Outcome { Replaced, Skipped, Failed, RolledBack, NotAttempted };
    QString database;  // the company database, or "kind K, key X" for a skipped company
    Outcome outcome = Outcome::Skipped;
    long rows = 0;
    bool verified = false;           // its rows were read back before the commit, as written
    QString description;             // why it failed or was not attempted: the first cause
    std::optional<long> rowsBefore;  // the company's rows before the run, when counted
    QString backupFile;              // the backup of those rows; empty when none was written
    std::optional<DirectoryChanges> changes;  // rows added, removed, changed, when compared
};

// What a run did: whether it reached its completion message, and each company's result.
struct RunSummary {
    bool completed = false;
    int stopSignal = 0;   // the signal that stopped the run early (StopSignals.h), or 0
    bool dryRun = false;  // nothing was changed: Replaced means "would replace"
    std::vector<CompanyResult> companies;
};

// How a run is done. The window's start button runs with the defaults.
struct RunOptions {
    bool unattended = false;  // no person: logged as such, progress on standard error's terminal
    bool dryRun = false;      // do everything up to the change, then roll back; write nothing
    bool backup = true;       // back up each company's rows before they are replaced
    // Replace also a company that the new directory would rewrite wholesale (LargeChange.h),
    // which is otherwise refused without a person and asked about in the window.
    bool allowLargeChange = false;
    int jobs = 1;  // unattended: companies replaced at once, each in its own connection (1..16)
    // Told of each company as soon as it ends (its transaction committed or rolled back), before
    // any company after it in the list may have: one call at a time, from any thread.
    std::function<void(const CompanyResult&)> onCompanyEnded = {};
};

// The update run behind the start button: confirmation, company list from PCOMPANY of the key
// database, the source read once, one bank table replacement per company, completion message.
// Companies whose kind is neither T nor S are skipped, and so is a later row of PCOMPANY naming
// a database the list named before (ListedAgain): a database is replaced and backed up once. A
// source that cannot be read, or a server that can no longer be reached, ends the run with the
// companies left not attempted. A failure of the run itself is shown in a message box and returns
// the window to idle. Each company's rows are backed up into <state>/backups/<run
// start>/<database>.csv first (unless options.backup is off), each company's result is appended to
// <state>/runs.log, and the folders of runs before the last KeptBackupRuns() are removed after the
// run (never this run's). A state folder that another user could change (CheckStateFolder) fails
// the run before any company is touched. A dry run (options.dryRun) writes none of these, changes
// no company and shows no completion message.
RunSummary cmdBegin_Click(ProgressWindow& window, const RunOptions& options = {});

}  // namespace bankdir
