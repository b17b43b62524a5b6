#include "startup/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "startup/SettingsFile.h"

namespace bankdir {

namespace {

QString& programFolderOverride() {
    static QString folder;
    return folder;
}

// The settings file is single-byte text; only ASCII letters change case, so the bytes of any
// other character come back as they stood.
QString upperAscii(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

// Positions count from 1; 0 means "not found", as the settings format describes them.
qsizetype positionOf(const QString& text, const QString& part) {
    return text.indexOf(part) + 1;
}

// The lines of the file, read as single-byte text. A line ends at LF, CR or CRLF, so a CR never
// reaches a value; the empty lines this makes of a CRLF are skipped like any blank line.
QStringList linesOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes).replace(u'\r', u'\n').split(u'\n');
}

}  // namespace

QString GetIniValue(const QString& key, const QString& fileName, const QString& folder) {
    const QString wantedKey = TrimBlanks(upperAscii(key));
    if (wantedKey.isEmpty()) return {};

    const SettingsFileContent content =
        ReadSettingsFile(SettingsFilePath(StripTrailingBackslash(folder), fileName));
    if (content.state != SettingsFileContent::State::Read) return {};
    const QStringList lines = linesOf(content.bytes);

    constexpr qsizetype kLargestPosition = std::numeric_limits<qint16>::max();
    QString result;
    QString entryName;  // carried from line to line
    for (const QString& rawLine : lines) {
        if (!result.isEmpty()) break;
        const QString line = TrimBlanks(upperAscii(rawLine));
        if (line.isEmpty()) continue;

        const qsizetype equalsAt = positionOf(line, QStringLiteral("="));
        if (equalsAt == 0 || equalsAt > kLargestPosition) return {};

        const QString leftPart = line.left(equalsAt - 1);
        const qsizetype keyAt = positionOf(leftPart, wantedKey);
        const qsizetype openAt = positionOf(leftPart, QStringLiteral("["));
        const qsizetype closeAt = positionOf(leftPart, QStringLiteral("]"));
        if (closeAt > openAt) {
            entryName = TrimBlanks(leftPart.mid(openAt, closeAt - openAt - 1));
        } else if (closeAt == openAt) {
            entryName = leftPart;
        }

        if (entryName.size() == wantedKey.size() && keyAt > 0) {
            result = TrimBlanks(line.mid(equalsAt));
        }
    }
    return result;
}

QString IniFileProblem(const QString& fileName, const QString& folder) {
    const QString path = SettingsFilePath(StripTrailingBackslash(folder), fileName);
    const SettingsFileContent content = ReadSettingsFile(path);
    if (content.state != SettingsFileContent::State::Unreadable) return {};
    return QStringLiteral("The settings file %1 is unreadable: %2. Its settings are not used.")
        .arg(QDir::toNativeSeparators(path), content.problem);
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

QString StripTrailingBackslash(const QString& path) {
    if (path.endsWith(u'/') || path.endsWith(QDir::separator())) return path.chopped(1);
    return path;
}

QString SettingsFolder(const QString& programFolder, const QString& folderName) {
    return EntryIgnoringCase(StripTrailingBackslash(programFolder), folderName, QDir::Dirs);
}

QString ProgramFolder() {
    if (!programFolderOverride().isEmpty()) return StripTrailingBackslash(programFolderOverride());
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

void SetProgramFolder(const QString& folder) {
    programFolderOverride() = folder;
}

}  // namespace bankdir
