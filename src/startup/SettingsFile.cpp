#include "startup/SettingsFile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace bankdir {

namespace {

using State = SettingsFileContent::State;
using Mark = SettingsFileContent::Mark;

struct ByteOrderMark {
    QByteArray bytes;
    Mark mark;
};
const ByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", Mark::Utf8},
    {"\xFF\xFE", Mark::Utf16LittleEndian},
    {"\xFE\xFF", Mark::Utf16BigEndian},
};

SettingsFileContent unreadable(const QString& problem, const QString& remedy = {}) {
    return {State::Unreadable, Mark::None, {}, problem, remedy};
}

QString userName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("USER");
}

// A file of the program's group that its group may read: the user lacks the group. (A new
// group membership counts from the next login on.)
QString joinGroupRemedy(const struct stat& status) {
    const group* owner = ::getgrgid(status.st_gid);
    if (owner == nullptr || QString::fromLocal8Bit(owner->gr_name) != kProgramGroup ||
        (status.st_mode & S_IRGRP) == 0) {
        return {};
    }
    return QStringLiteral("To read it, add user %1 to group %2 (adduser %1 %2) and log in again.")
        .arg(userName(), kProgramGroup);
}

// status is the file's, when it is known.
SettingsFileContent failedWith(int error, const struct stat* status = nullptr) {
    if (error == ENOENT) return {};
    return unreadable(QString::fromLocal8Bit(std::strerror(error)),
                      error == EACCES && status != nullptr ? joinGroupRemedy(*status) : QString());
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
    SettingsFileContent content{State::Read, Mark::None, bytes, {}, {}};
    for (const auto& [markBytes, mark] : kByteOrderMarks) {
        if (!bytes.startsWith(markBytes)) continue;
        content.mark = mark;
        content.bytes.remove(0, markBytes.size());
        break;
    }
    return content;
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

QString SettingsFileName(const QString& path) {
    const QFileInfo entry(path);
    const QString realFolder = QFileInfo(entry.path()).canonicalFilePath();
    QString name = realFolder.isEmpty() ? path : QDir(realFolder).filePath(entry.fileName());
    if (entry.isSymLink()) {
        const QString target = entry.canonicalFilePath();
        name += QStringLiteral(" (a link to %1)")
                    .arg(target.isEmpty() ? entry.symLinkTarget() : target);
    }
    return QDir::toNativeSeparators(name);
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
    if (descriptor < 0) return failedWith(errno, &status);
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

bool StartsWithByteOrderMark(const QByteArray& bytes) {
    return std::any_of(
        std::begin(kByteOrderMarks), std::end(kByteOrderMarks),
        [&bytes](const ByteOrderMark& mark) { return bytes.startsWith(mark.bytes); });
}

QString SettingsText(const SettingsFileContent& content, QStringConverter::Encoding unmarked) {
    QStringConverter::Encoding encoding = unmarked;
    if (content.mark == Mark::Utf16LittleEndian) encoding = QStringConverter::Utf16LE;
    if (content.mark == Mark::Utf16BigEndian) encoding = QStringConverter::Utf16BE;
    // The mark is gone already; a second one stays in the text, as it stands in the file.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(content.bytes);
}

}  // namespace bankdir
