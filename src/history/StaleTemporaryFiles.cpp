#include "history/StaleTemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "history/FileError.h"
#include "history/RunCounter.h"
#include "history/RunManifest.h"

namespace bankdir {
namespace {

// What DurableFile names a file while it is written: the file's name, ".tmp-" and mkostemp's
// six letters or digits.
bool IsTemporaryName(const QByteArray& name) {
    static const QRegularExpression form(QStringLiteral("^(.+\\.csv|%1)\\.tmp-[A-Za-z0-9]{6}$")
                                             .arg(QRegularExpression::escape(kManifestFile)));
    return form.match(QString::fromLatin1(name)).hasMatch();
}

// The same for the run counter, which lives in the backups folder itself.
bool IsCounterTemporaryName(const QByteArray& name) {
    static const QRegularExpression form(QStringLiteral("^%1\\.tmp-[A-Za-z0-9]{6}$")
                                             .arg(QRegularExpression::escape(kRunCounterFile)));
    return form.match(QString::fromLatin1(name)).hasMatch();
}

// Whether the entry name of the folder open as folderFd is what test says, not following a
// link, and belongs to the user.
template <typename Test>
bool IsOwn(int folderFd, const char* name, Test test) {
    struct stat status {};
    return ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && test(status.st_mode) &&
           status.st_uid == ::geteuid();
}

bool IsRegular(mode_t mode) {
    return S_ISREG(mode);
}

bool IsFolder(mode_t mode) {
    return S_ISDIR(mode);
}

// Calls visit(fd, name) for every entry of the folder open as fd (which it closes).
template <typename Visit>
void ForEachEntry(int fd, Visit visit) {
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        visit(::dirfd(folder), entry->d_name);
    }
    ::closedir(folder);
}

// The folder name inside parentFd opened without following a link, or -1.
int OpenFolder(int parentFd, const char* name) {
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

QStringList RemoveStaleTemporaryFiles(const QString& backupsFolder) {
    QStringList failures;
    // Removes the file name of the folder open as folder, shown as path when it cannot be.
    const auto remove = [&](int folder, const char* name, const QString& path) {
        if (::unlinkat(folder, name, 0) != 0)
            failures << FileError(QStringLiteral("Cannot remove the temporary file"), path, errno)
                            .description();
    };
    const int backupsFd = OpenFolder(AT_FDCWD, QFile::encodeName(backupsFolder).constData());
    if (backupsFd < 0) return failures;
    ForEachEntry(backupsFd, [&](int backups, const char* entry) {
        const QString entryPath = backupsFolder + QLatin1Char('/') + QFile::decodeName(entry);
        if (IsCounterTemporaryName(entry) && IsOwn(backups, entry, IsRegular))
            remove(backups, entry, entryPath);
        if (!IsOwn(backups, entry, IsFolder)) return;
        const int runFd = OpenFolder(backups, entry);
        if (runFd < 0) return;
        ForEachEntry(runFd, [&](int run, const char* name) {
            if (IsTemporaryName(name) && IsOwn(run, name, IsRegular))
                remove(run, name, entryPath + QLatin1Char('/') + QFile::decodeName(name));
        });
    });
    return failures;
}

}  // namespace bankdir
