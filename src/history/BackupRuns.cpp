/*
 * Keeps one folder of backups for each run: it reads the KeepBackupRuns setting, creates a run's
 * folder with its manifest under a unique name made from the start time, hands out backup file
 * paths from a folder made on first use and shared by threads, and removes old run folders.
 * Pruning sorts the user's own run folders with CameAfter, puts the run in progress first, and
 * keeps each folder that still holds one of a company's newest complete backups, as judged by
 * CompleteBackups.
 */
#include "history/BackupRuns.h"

#include <sys/stat.h>

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>

#include "history/BackupFile.h"
#include "history/DurableFile.h"
#include "history/FileError.h"
#include "history/RunCounter.h"
#include "history/RunFolders.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"
#include "startup/ServerSettings.h"

namespace bankdir {
namespace {

const QString kKeepSetting = QStringLiteral("KeepBackupRuns");
const QString kBackupSuffix = QStringLiteral(".csv");

// The databases, letter case folded, whose backups in the run folder are complete: a file of
// the user's own that matches its check line and its place. A file cut short, damaged, put there
// from elsewhere or of an earlier version is none.
QSet<QString> CompleteBackups(const RunFolder& folder) {
    QSet<QString> databases;
    const QDir dir(folder.path);
    for (const QString& name : dir.entryList({QLatin1Char('*') + kBackupSuffix},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        // The file name without ".csv" is the database the backup must be of; the folder's run
        // names its backups when its manifest has a run number above zero.
        const BackupPlace place{{folder.manifest.id, name.chopped(kBackupSuffix.size())},
                                folder.manifest.number > 0};
        try {
            const QByteArray bytes =
                ReadTrustedFile(dir.filePath(name), QStringLiteral("Cannot read the backup"));
            // A file that cannot be read and one that is incomplete are both left out of the set.
            if (IsCompleteBackup(bytes, place))
                databases.insert(name.chopped(kBackupSuffix.size()).toCaseFolded());
        } catch (const db::Error&) {
            // Not a backup to count on.
        }
    }
    return databases;
}

}  // namespace

KeptRunsSetting KeptBackupRuns() {
    const QString value = ServerSetting(kKeepSetting);
    // An unset value gives the default with an empty problem.
    if (value.isEmpty()) return {};
    bool isNumber = false;
    const int runs = value.toInt(&isNumber);
    // toInt fails above INT_MAX, so the accepted values run from 1 to INT_MAX.
    if (isNumber && runs > 0) return {runs, {}};
    return {kDefaultKeptBackupRuns,
            QStringLiteral("%1 in %2 is \"%3\", which is not a whole number from 1 to %4; the "
                           "backups of the last %5 runs are kept.")
                .arg(kKeepSetting, kServerSettingsFile, value)
                .arg(INT_MAX)
                .arg(kDefaultKeptBackupRuns)};
}

QString MakeRunBackupFolder(const QString& backupsFolder, const RunManifest& manifest) {
    MakeTrustedFolder(backupsFolder);
    const QString stamp = manifest.started.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1;; ++attempt) {
        QString path =
            QDir(backupsFolder)
                .filePath(attempt == 1 ? stamp
                                       : stamp + QLatin1Char('-') + QString::number(attempt));
        // mkdir with S_IRWXU gives owner-only access. EEXIST moves on to the next suffix, so the
        // loop ends only when a folder is made or another error is thrown.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0) {
            if (errno == EEXIST) continue;
            throw FileError(QStringLiteral("Cannot create the folder"), path, errno);
        }
        try {
            WriteNewFileDurably(QDir(path).filePath(kManifestFile), ManifestJson(manifest));
        } catch (const db::Error&) {
            ::rmdir(QFile::encodeName(path).constData());
            throw;
        }
        return path;
    }
}

RunBackupFolder::RunBackupFolder(QString backupsFolder, RunManifest manifest)
    : backupsFolder_(std::move(backupsFolder)), manifest_(std::move(manifest)) {}

QString RunBackupFolder::fileFor(const QString& database) {
    const std::lock_guard lock(mutex_);
    // The first call under the lock takes the run number, stores it in the manifest and makes the
    // folder. If either step throws, path_ stays empty and the next call tries again.
    if (path_.isEmpty()) {
        const TakenRunNumber taken = TakeRunNumber(backupsFolder_);
        manifest_.number = taken.number;
        path_ = MakeRunBackupFolder(backupsFolder_, manifest_);
        orderInDoubt_ = taken.doubt;
    }
    return QDir(path_).filePath(database + kBackupSuffix);
}

QString RunBackupFolder::path() const {
    const std::lock_guard lock(mutex_);
    return path_;
}

QString RunBackupFolder::orderInDoubt() const {
    const std::lock_guard lock(mutex_);
    return orderInDoubt_;
}

QStringList PruneRunBackupFolders(const QString& backupsFolder, int keep,
                                  const QString& runInProgress) {
    std::vector<RunFolder> folders = OwnRunFolders(backupsFolder);
    // The stable partition keeps the CameAfter order among the folders it does not move.
    std::sort(folders.begin(), folders.end(), CameAfter);
    // The run in progress counts first, whatever its number.
    std::stable_partition(folders.begin(), folders.end(), [&](const RunFolder& folder) {
        return folder.manifest.id == runInProgress;
    });
    // A company's newest complete backup is kept whatever keep says.
    const int keptPerCompany = std::max(keep, 1);
    QHash<QString, int> kept;  // database -> complete backups kept so far, newest first
    QStringList failures;
    for (const RunFolder& folder : folders) {
        bool needed = folder.manifest.id == runInProgress;
        // A folder is needed while any of its companies still has room under keptPerCompany. A
        // folder without a complete backup never counts and is removed unless its run is in
        // progress.
        for (const QString& database : CompleteBackups(folder)) {
            int& count = kept[database];
            if (count < keptPerCompany) {
                ++count;
                needed = true;
            }
        }
        // A folder that cannot be removed is recorded, and pruning goes on with the rest.
        if (!needed && !QDir(folder.path).removeRecursively())
            failures << QStringLiteral("Cannot remove the old backup folder %1").arg(folder.path);
    }
    return failures;
}

}  // namespace bankdir
