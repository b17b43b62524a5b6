#include "startup/SingleInstance.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

#include "startup/PrivateFolder.h"

namespace bankdir {

namespace {

QString userId() {
    return QString::number(::geteuid());
}

// Empty text when no folder can be had.
QString lockFolder() {
    QString chosen = qEnvironmentVariable("ABANKING_LOCK_DIR");
    if (!chosen.isEmpty()) return chosen;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    return UsersTemporaryFolder(QCoreApplication::applicationName());
}

}  // namespace

bool EarlierInstanceRunning() {
    // Held until the process ends; a crash leaves the file behind, which the next start
    // recognises as stale because its owner is gone.
    static std::unique_ptr<QLockFile> heldLock;
    if (heldLock) return false;

    const QString folder = lockFolder();
    if (folder.isEmpty()) return false;
    auto lock = std::make_unique<QLockFile>(
        QDir(folder).filePath(QCoreApplication::applicationName() + u'-' + userId() + ".lock"));
    // A lock is stale only when its owner is gone, never because of its age: a long-running
    // instance keeps the program to itself.
    lock->setStaleLockTime(0);
    // A lock folder that cannot be written keeps no one from working: the program then runs.
    if (!lock->tryLock(0)) return lock->error() == QLockFile::LockFailedError;
    heldLock = std::move(lock);
    return false;
}

}  // namespace bankdir
