#include "startup/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace bankdir {

QString UsersTemporaryFolder(const QString& programName) {
    QString folder =
        QDir(QDir::tempPath()).filePath(programName + u'-' + QString::number(::geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), S_IRWXU);  // an existing one is checked below
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return {};
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.constData(), S_IRWXU) != 0) {
        return {};
    }
    return folder;
}

void ProvideRuntimeFolder(const QString& programName) {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    QString folder = UsersTemporaryFolder(programName);
    if (folder.isEmpty()) {
        // Made with mode 0700; a lock put there keeps no other instance out, as no lock at all.
        static QTemporaryDir ofThisRun(QDir(QDir::tempPath()).filePath(programName + u'-'));
        folder = ofThisRun.path();
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

}  // namespace bankdir
