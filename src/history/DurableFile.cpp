#include "history/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "history/FileError.h"

namespace bankdir {
namespace {

const QString kCannotWrite = QStringLiteral("Cannot write the file");

// 0 when every byte is written, else the system's error number.
int writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// A rename is only durable once the folder's entry is on disk too. 0 or the error number.
int syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Writes bytes to a new temporary file beside path, flushed to disk, then places it as path with
// place (link or rename: 0 or -1 with errno). The temporary file is removed in every case.
template <typename Place>
void WriteThenPlace(const QString& path, const QByteArray& bytes, Place place) {
    QByteArray temporary = QFile::encodeName(path) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // made readable by its owner only
    if (fd < 0) throw FileError(kCannotWrite, path, errno);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && place(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    ::unlink(temporary.constData());
    if (error != 0) throw FileError(kCannotWrite, path, error);
    if (const int folderError = syncFolder(QFileInfo(path).path()))
        throw FileError(kCannotWrite, path, folderError);
}

}  // namespace

void WriteNewFileDurably(const QString& path, const QByteArray& bytes) {
    // A link, unlike a rename, never replaces a file that is there already.
    WriteThenPlace(path, bytes, ::link);
}

void ReplaceFileDurably(const QString& path, const QByteArray& bytes) {
    // A rename replaces the entry path itself: a link standing there is replaced, not followed.
    WriteThenPlace(path, bytes, ::rename);
}

}  // namespace bankdir
