#include "startup/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace bankdir {

namespace {

using State = SettingsFileContent::State;

const QByteArray kUtf8ByteOrderMark = "\xEF\xBB\xBF";

SettingsFileContent unreadable(const QString& problem) {
    return {State::Unreadable, {}, problem};
}

SettingsFileContent failedWith(int error) {
    if (error == ENOENT) return {};
    return unreadable(QString::fromLocal8Bit(std::strerror(error)));
}

QString tooLarge() {
    return QStringLiteral("it is larger than %1 bytes").arg(kLargestSettingsFile);
}

// The file behind descriptor, read up to one byte beyond the limit so that a file which grows
// while it is read is still caught.
SettingsFileContent readWhole(int descriptor) {
    QByteArray bytes(kLargestSettingsFile + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + total, bytes.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failedWith(errno);
        if (got == 0) break;
        total += got;
    }
    if (total > kLargestSettingsFile) return unreadable(tooLarge());
    bytes.truncate(total);
    if (bytes.startsWith(kUtf8ByteOrderMark)) bytes.remove(0, kUtf8ByteOrderMark.size());
    return {State::Read, bytes, {}};
}

}  // namespace

QString EntryIgnoringCase(const QString& folder, const QString& name, QDir::Filters kinds) {
    QStringList matches;
    for (const QString& entry :
         QDir(folder).entryList(kinds | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) matches.append(entry);
    }
    matches.sort(Qt::CaseSensitive);
    return QDir(folder).filePath(matches.isEmpty() ? name : matches.first());
}

QString SettingsFilePath(const QString& folder, const QString& fileName) {
    return EntryIgnoringCase(folder, fileName, QDir::AllEntries | QDir::System);
}

SettingsFileContent ReadSettingsFile(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    // Looked at before opening, so that no device or FIFO is ever opened; checked again on the
    // open file, which may have been replaced in between.
    struct stat status {};
    if (::stat(nativePath.constData(), &status) != 0) return failedWith(errno);
    if (!S_ISREG(status.st_mode)) return unreadable(QStringLiteral("it is not a regular file"));

    const int descriptor =
        ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return failedWith(errno);
    SettingsFileContent content;
    if (::fstat(descriptor, &status) != 0) {
        content = failedWith(errno);
    } else if (!S_ISREG(status.st_mode)) {
        content = unreadable(QStringLiteral("it is not a regular file"));
    } else if (status.st_size > kLargestSettingsFile) {
        content = unreadable(tooLarge());
    } else {
        content = readWhole(descriptor);
    }
    ::close(descriptor);
    return content;
}

}  // namespace bankdir
