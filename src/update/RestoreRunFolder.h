#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace bankdir {

// The backup files of one run folder that a restore puts back.
struct RunBackups {
    QString folder;
    QStringList files;  // <folder>/<database>.csv, in name order
};

// Finds the backups to restore. runFolder without a slash names a run folder of the state
// folder's backups (<state>/backups/<runFolder>), never a folder of the current one; with a
// slash it is a path, taken as given. Every backup file of the folder is chosen, or only the one
// of company, whose name is compared without regard to letter case (as SQL Server compares
// database names). The folder and each chosen file must be ones no other user could have made,
// changed or swapped (TrustedPath.h). Throws db::Error, before anything changes, saying what is
// missing or why something is refused: no such run folder (named once), no backup in it, no
// backup of company, or more than one backup of one database (names that differ in letter case
// only), whether one company or every one is restored.
RunBackups FindRunBackups(const QString& runFolder, const std::optional<QString>& company);

}  // namespace bankdir
