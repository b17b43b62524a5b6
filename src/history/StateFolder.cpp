/*
 * Finds the state folder, its backups folder and its run log, starting from XDG_STATE_HOME or the
 * home folder. It creates folders that only their owner can use and checks existing ones against
 * the trusted-path rules. BackupsFolderWriteProblem runs those checks and an access test without
 * creating anything, so a run can be refused before it changes any data.
 */
#include "history/StateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "db/Error.h"
#include "history/FileError.h"
#include "history/TrustedPath.h"

namespace bankdir {

QString StateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable is not absolute either, so it also falls back to ~/.local/state.
    if (!QDir::isAbsolutePath(base))
        base = QDir(QDir::homePath()).filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("abanking-update"));
}

QString BackupsFolder() {
    return QDir(StateFolder()).filePath(QStringLiteral("backups"));
}

QString RunLogPath() {
    return QDir(StateFolder()).filePath(QStringLiteral("runs.log"));
}

void MakePrivateFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir()) return;
    const QString parent = QFileInfo(path).path();
    // Parents are made first, from the top down; the root is its own parent, which ends the
    // recursion.
    if (parent != path) MakePrivateFolder(parent);
    // EEXIST is tolerated so that a folder made by another process in between is accepted; the
    // test below still refuses a non-folder of that name.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("Cannot create the folder"), path, errno);
    if (!QFileInfo(path).isDir())
        throw FileError(QStringLiteral("Cannot create the folder"), path, EEXIST);
}

void MakeTrustedFolder(const QString& folder) {
    MakePrivateFolder(folder);
    CheckTrustedFolder(folder);
}

void CheckStateFolder() {
    for (const QString& folder : {StateFolder(), BackupsFolder()})
        if (PathExists(folder)) CheckTrustedFolder(folder);
    if (PathExists(RunLogPath())) CheckTrustedFile(RunLogPath());
}

std::optional<QString> BackupsFolderWriteProblem() {
    try {
        CheckStateFolder();
    } catch (const db::Error& untrusted) {
        return untrusted.description();
    }
    // The folder where the run's folder would be made: the backups folder, or the nearest folder
    // above it that exists, where the missing ones would be made.
    QString folder = BackupsFolder();
    // For example, when only ~/.local exists, this walks up from backups to ~/.local, the folder
    // that creating the missing ones would first write into.
    while (!PathExists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return FileError(QStringLiteral("Cannot write backups into the folder"), folder, errno)
            .description();
    return std::nullopt;
}

}  // namespace bankdir
