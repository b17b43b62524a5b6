#include "history/BackupRuns.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <climits>

#include "history/DurableFile.h"
#include "history/FileError.h"
#include "history/StateFolder.h"
#include "startup/ServerSettings.h"

namespace bankdir {
namespace {

const QString kKeepSetting = QStringLiteral("KeepBackupRuns");

struct RunFolder {
    QString path;
    RunManifest manifest;
};

// A real folder (not a link) that belongs to the user running the program.
bool IsOwnFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// The run folders of backupsFolder, newest start first.
std::vector<RunFolder> RunFolders(const QString& backupsFolder) {
    std::vector<RunFolder> folders;
    const QDir backups(backupsFolder);
    for (const QString& name :
         backups.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = backups.filePath(name);
        if (!IsOwnFolder(path)) continue;
        if (auto manifest = ReadManifest(path)) folders.push_back({path, std::move(*manifest)});
    }
    std::sort(folders.begin(), folders.end(), [](const RunFolder& a, const RunFolder& b) {
        if (a.manifest.started != b.manifest.started)
            return a.manifest.started > b.manifest.started;
        return a.path > b.path;
    });
    return folders;
}

}  // namespace

KeptRunsSetting KeptBackupRuns() {
    const QString value = ServerSetting(kKeepSetting);
    if (value.isEmpty()) return {};
    bool isNumber = false;
    const int runs = value.toInt(&isNumber);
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
    if (path_.isEmpty()) path_ = MakeRunBackupFolder(backupsFolder_, manifest_);
    return QDir(path_).filePath(database + QStringLiteral(".csv"));
}

QString RunBackupFolder::path() const {
    const std::lock_guard lock(mutex_);
    return path_;
}

QStringList PruneRunBackupFolders(const QString& backupsFolder, int keep,
                                  const QString& runInProgress) {
    std::vector<RunFolder> others = RunFolders(backupsFolder);
    const auto inProgress =
        std::find_if(others.begin(), others.end(),
                     [&](const RunFolder& folder) { return folder.manifest.id == runInProgress; });
    if (inProgress != others.end()) {
        others.erase(inProgress);
        --keep;
    }
    QStringList failures;
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < others.size(); ++i)
        if (!QDir(others[i].path).removeRecursively())
            failures
                << QStringLiteral("Cannot remove the old backup folder %1").arg(others[i].path);
    return failures;
}

}  // namespace bankdir
