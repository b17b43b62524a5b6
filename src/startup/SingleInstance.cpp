#include "startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace bankdir {

namespace {

QString lockFolder() {
    QString chosen = qEnvironmentVariable("ABANKING_LOCK_DIR");
    if (!chosen.isEmpty()) return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString userName() {
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

QString lockFileName() {
    return QDir(lockFolder())
        .filePath(
            QStringLiteral("%1-%2.lock").arg(QCoreApplication::applicationName(), userName()));
}

}  // namespace

bool EarlierInstanceRunning() {
    // Held until the process ends; a crash leaves the file behind, which the next start
    // recognises as stale because its owner is gone.
    static std::unique_ptr<QLockFile> heldLock;
    if (heldLock) return false;

    auto lock = std::make_unique<QLockFile>(lockFileName());
    // A lock is stale only when its owner is gone, never because of its age: a long-running
    // instance keeps the program to itself.
    lock->setStaleLockTime(0);
    // A lock folder that cannot be written keeps no one from working: the program then runs.
    if (!lock->tryLock(0)) return lock->error() == QLockFile::LockFailedError;
    heldLock = std::move(lock);
    return false;
}

}  // namespace bankdir
