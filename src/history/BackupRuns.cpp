#include "history/BackupRuns.h"

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>
#include <cerrno>

#include "history/FileError.h"
#include "history/StateFolder.h"
#include "startup/ServerSettings.h"

namespace bankdir {
namespace {

const QRegularExpression& runFolderName() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    return pattern;
}

// Run folders in start order; a second run in the same second ("-2") comes after the first.
QStringList runFolders(const QString& backupsFolder) {
    QStringList names;
    for (const QString& name : QDir(backupsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (runFolderName().match(name).hasMatch()) names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const auto stampA = a.left(15);
        const auto stampB = b.left(15);
        if (stampA != stampB) return stampA < stampB;
        return a.mid(16).toInt() < b.mid(16).toInt();
    });
    return names;
}

}  // namespace

int KeptBackupRuns() {
    return PositiveServerSetting(QStringLiteral("KeepBackupRuns"), kDefaultKeptBackupRuns);
}

QString MakeRunBackupFolder(const QString& backupsFolder, const QDateTime& start) {
    MakePrivateFolder(backupsFolder);
    const QString stamp = start.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 1;; ++attempt) {
        QString path =
            QDir(backupsFolder)
                .filePath(attempt == 1 ? stamp
                                       : stamp + QLatin1Char('-') + QString::number(attempt));
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0) return path;
        if (errno != EEXIST)
            throw FileError(QStringLiteral("Cannot create the folder"), path, errno);
    }
}

RunBackupFolder::RunBackupFolder(QString backupsFolder, QDateTime start)
    : backupsFolder_(std::move(backupsFolder)), start_(std::move(start)) {}

QString RunBackupFolder::fileFor(const QString& database) {
    if (path_.isEmpty()) path_ = MakeRunBackupFolder(backupsFolder_, start_);
    return QDir(path_).filePath(database + QStringLiteral(".csv"));
}

QStringList PruneRunBackupFolders(const QString& backupsFolder, int keep) {
    QStringList failures;
    const QStringList folders = runFolders(backupsFolder);
    for (qsizetype i = 0; i < folders.size() - keep; ++i) {
        const QString path = QDir(backupsFolder).filePath(folders[i]);
        if (!QDir(path).removeRecursively())
            failures << QStringLiteral("Cannot remove the old backup folder %1").arg(path);
    }
    return failures;
}

}  // namespace bankdir
