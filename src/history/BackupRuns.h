#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

#include "history/RunManifest.h"

namespace bankdir {

// How many run folders of backups are kept when Server.ini gives no valid KeepBackupRuns.
constexpr int kDefaultKeptBackupRuns = 10;

// The number of runs whose backups are kept, and what is wrong with the setting.
struct KeptRunsSetting {
    int runs = kDefaultKeptBackupRuns;
    QString problem;  // why KeepBackupRuns was not used; empty when it was, or is not set
};

// KeepBackupRuns of Server.ini (a whole number from 1 to 2147483647); kDefaultKeptBackupRuns
// when it is not set, or, with a problem naming the setting, when it is not such a number.
KeptRunsSetting KeptBackupRuns();

// Creates the backup folder of the run manifest describes: <backups>/yyyyMMdd-HHmmss (its start
// in the start's own time zone), with "-2", "-3", ... added when a folder of that second exists
// already, holding the run's manifest (kManifestFile). The backups folder must be one no other
// user could change (MakeTrustedFolder); every folder is readable by its owner only. Returns its
// path; throws db::Error when it cannot be made.
QString MakeRunBackupFolder(const QString& backupsFolder, const RunManifest& manifest);

// The backup folder of one run, made when the first company is backed up, so a run that backs
// nothing up leaves no folder.
class RunBackupFolder {
  public:
    RunBackupFolder(QString backupsFolder, RunManifest manifest);
    // The file for database's backup, <run folder>/<database>.csv; makes the run folder on first
    // use, numbered by the run counter (RunCounter.h). Throws db::Error when it cannot be made
    // (asked again for the next company). Companies replaced at once may ask from several threads.
    QString fileFor(const QString& database);
    // The run folder, empty until made.
    [[nodiscard]] QString path() const;
    // Why the order of the runs is in doubt (see TakenRunNumber), so that nothing is pruned;
    // empty when it is not, or no folder was made.
    [[nodiscard]] QString orderInDoubt() const;

  private:
    QString backupsFolder_;
    RunManifest manifest_;
    mutable std::mutex mutex_;  // guards path_ and orderInDoubt_
    QString path_;
    QString orderInDoubt_;
};

// Removes the run folders of backupsFolder that no company needs any more. For each company
// (database names compared without regard to letter case), its complete backups (matching their
// check lines) from its last keep runs are kept, and its newest complete one in any case; runs
// come in the order of CameAfter (RunFolders.h), never of their folders' names or of a clock. A
// folder without a complete backup, such as that of a run whose backups could not be written,
// never counts toward keep and is removed. The folder of the run runInProgress (its id) is
// always kept, and counts first. Only real folders of the user's own that carry a manifest are
// touched; links, other users' folders and anything else are left alone. Returns a description
// of each folder that could not be removed.
QStringList PruneRunBackupFolders(const QString& backupsFolder, int keep,
                                  const QString& runInProgress);

}  // namespace bankdir
