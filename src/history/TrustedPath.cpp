/*
 * Decides whether a path may be used as program state. It reads the entry itself without following
 * a link, then refuses a link, the wrong kind, an owner other than the effective user or root, and
 * any group or other write bit. CheckTrustedFolder and CheckTrustedFile test a path by name.
 * OpenTrustedFile opens with O_NOFOLLOW and tests the opened descriptor, and ReadTrustedFile reads
 * such a descriptor to its end.
 */
#include "history/TrustedPath.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "db/Error.h"
#include "history/FileError.h"

namespace bankdir {
namespace {

enum class Kind { Folder, File };

QString UserName(uid_t user) {
    if (const passwd* account = ::getpwuid(user)) return QString::fromLocal8Bit(account->pw_name);
    // Falls back to the numeric id when no account has that id.
    return QString::number(user);
}

// Why status (of the path itself, not of a link's target) may not be trusted; empty when it
// may.
QString Distrust(const struct stat& status, Kind kind) {
    if (S_ISLNK(status.st_mode)) return QStringLiteral("is a symbolic link");
    if (kind == Kind::Folder && !S_ISDIR(status.st_mode)) return QStringLiteral("is not a folder");
    if (kind == Kind::File && !S_ISREG(status.st_mode))
        return QStringLiteral("is not a regular file");
    const uid_t me = ::geteuid();
    if (status.st_uid != me && status.st_uid != 0)
        return QStringLiteral("belongs to the user %1, not to %2")
            .arg(UserName(status.st_uid), UserName(me));
    // For example, mode 0775 has S_IWGRP set and is refused, shown in octal padded to four digits.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("other users may write to it (mode %1)")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

db::Error Refusal(const QString& path, const QString& why) {
    return {kFileAccessError, QStringLiteral("%1: %2; refusing to use it.").arg(path, why)};
}

void Check(const QString& path, Kind kind) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        throw FileError(kind == Kind::Folder ? QStringLiteral("Cannot use the folder")
                                             : QStringLiteral("Cannot use the file"),
                        path, errno);
    if (const QString why = Distrust(status, kind); !why.isEmpty()) throw Refusal(path, why);
}

}  // namespace

void CheckTrustedFolder(const QString& path) {
    Check(path, Kind::Folder);
}

void CheckTrustedFile(const QString& path) {
    Check(path, Kind::File);
}

bool PathExists(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

int OpenTrustedFile(const QString& path, int flags, const QString& what) {
    // The 0600 mode only matters when flags include O_CREAT and the file is new.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last component is a link, which is
        // reported as the same refusal that Distrust gives.
        if (errno == ELOOP) throw Refusal(path, QStringLiteral("is a symbolic link"));
        throw FileError(what, path, errno);
    }
    struct stat status {};
    QString why;
    // The descriptor is tested, not the name, so a file swapped in under the name after opening
    // cannot be the one read.
    if (::fstat(fd, &status) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else
        why = Distrust(status, Kind::File);
    if (!why.isEmpty()) {
        ::close(fd);
        throw Refusal(path, why);
    }
    return fd;
}

QByteArray ReadTrustedFile(const QString& path, const QString& what) {
    const int fd = OpenTrustedFile(path, O_RDONLY, what);
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // errno is saved before close can overwrite it.
            const int error = errno;
            ::close(fd);
            throw FileError(what, path, error);
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

}  // namespace bankdir
