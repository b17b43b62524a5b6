#pragma once

#include <QDateTime>
#include <QString>

namespace bankdir {

// How many run folders of backups are kept when Server.ini gives no valid KeepBackupRuns.
constexpr int kDefaultKeptBackupRuns = 10;

// The number of runs whose backups are kept: KeepBackupRuns of Server.ini (a whole number of at
// least 1), else kDefaultKeptBackupRuns.
int KeptBackupRuns();

// Creates the backup folder of a run that started at start: <backups>/yyyyMMdd-HHmmss (local
// time), with "-2", "-3", ... added when a folder of that second exists already. Every folder is
// readable by its owner only. Returns its path; throws db::Error when it cannot be made.
QString MakeRunBackupFolder(const QString& backupsFolder, const QDateTime& start);

// The backup folder of one run, made when the first company is backed up, so a run that backs
// nothing up leaves no folder.
class RunBackupFolder {
  public:
    RunBackupFolder(QString backupsFolder, QDateTime start);
    // The file for database's backup, <run folder>/<database>.csv; makes the run folder on first
    // use. Throws db::Error when it cannot be made (asked again for the next company).
    QString fileFor(const QString& database);
    // The run folder, empty until made.
    [[nodiscard]] const QString& path() const { return path_; }

  private:
    QString backupsFolder_;
    QDateTime start_;
    QString path_;
};

// Removes every run folder of backupsFolder except the newest keep (by name, which is by start
// time). Only folders named as MakeRunBackupFolder names them are touched. Returns a description
// of each folder that could not be removed.
QStringList PruneRunBackupFolders(const QString& backupsFolder, int keep);

}  // namespace bankdir
