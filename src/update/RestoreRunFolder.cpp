#include "update/RestoreRunFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "db/Error.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"

namespace bankdir {
namespace {

const QString kBackupSuffix = QStringLiteral(".csv");

// The folder runFolder names. Throws db::Error when there is none.
QString RunFolderPath(const QString& runFolder) {
    const auto missing = [](const QString& text) { return db::Error(db::Error::kNotFound, text); };
    if (runFolder.contains(QLatin1Char('/'))) {
        // Without a trailing slash, so that a link in the last place is seen, not followed.
        QString path = QDir::cleanPath(runFolder);
        if (!PathExists(path))
            throw missing(QStringLiteral("There is no backup run folder %1.").arg(runFolder));
        return path;
    }
    if (runFolder.isEmpty() || runFolder == QLatin1String(".") || runFolder == QLatin1String(".."))
        throw missing(QStringLiteral("There is no backup run folder named \"%1\"; give the name "
                                     "of a run (like 20261213-040506) or a path.")
                          .arg(runFolder));
    QString path = BackupsFolder() + QLatin1Char('/') + runFolder;
    if (!PathExists(path))
        throw missing(QStringLiteral("There is no backup run folder %1.").arg(path));
    return path;
}

QStringList BackupNames(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (name.endsWith(kBackupSuffix) && name.size() > kBackupSuffix.size()) names << name;
    return names;
}

// The database a backup file name is for.
QString DatabaseOf(const QString& name) {
    return name.chopped(kBackupSuffix.size());
}

// Refuses a folder holding two backups of one database, whose names differ in letter case only:
// SQL Server takes both for the same database, and which one a restore should put back is not
// for the program to guess.
void CheckOneBackupPerDatabase(const QString& folder, const QStringList& names) {
    QHash<QString, QStringList> byDatabase;
    for (const QString& name : names) byDatabase[DatabaseOf(name).toCaseFolded()] << name;
    for (const QString& name : names) {
        const QStringList& same = byDatabase[DatabaseOf(name).toCaseFolded()];
        if (same.size() > 1)
            throw db::Error(
                db::Error::kBadArgument,
                QStringLiteral("The run folder %1 holds more than one backup of %2 "
                               "(%3); nothing was changed.")
                    .arg(folder, DatabaseOf(same.first()), same.join(QStringLiteral(", "))));
    }
}

}  // namespace

RunBackups FindRunBackups(const QString& runFolder, const std::optional<QString>& company) {
    const QString folder = RunFolderPath(runFolder);
    CheckTrustedFolder(folder);

    QStringList names = BackupNames(folder);
    if (company) {
        names.removeIf([&](const QString& name) {
            return DatabaseOf(name).compare(*company, Qt::CaseInsensitive) != 0;
        });
        if (names.isEmpty())
            throw db::Error(db::Error::kNotFound,
                            QStringLiteral("There is no backup of %1 in the run folder %2.")
                                .arg(*company, folder));
    } else if (names.isEmpty()) {
        throw db::Error(db::Error::kNotFound,
                        QStringLiteral("The run folder %1 holds no backup (*.csv).").arg(folder));
    }
    CheckOneBackupPerDatabase(folder, names);
    RunBackups backups{folder, {}};
    for (const QString& name : names) {
        const QString file = QDir(folder).filePath(name);
        CheckTrustedFile(file);
        backups.files << file;
    }
    return backups;
}

}  // namespace bankdir
