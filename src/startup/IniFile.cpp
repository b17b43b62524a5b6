#include "startup/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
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

// " sentence", or nothing when sentence is empty.
QString sentenceAfter(const QString& sentence) {
    return sentence.isEmpty() ? QString() : u' ' + sentence;
}

// Positions count from 1; 0 means "not found", as the settings format describes them.
qsizetype positionOf(const QString& text, const QString& part) {
    return text.indexOf(part) + 1;
}

// The lines of the text. A line ends at CRLF, LF or CR, so a CR never reaches a value.
QStringList linesOf(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// How looking for a key in the text of a settings file ended.
struct IniLookup {
    QString value;                // in upper case; empty when none was found
    bool blankValueSeen = false;  // a line named the key but gave it no value
    qsizetype endLine = 0;        // the line (from 1) that ended the reading; 0: read to the end
    bool endedByLength = false;   // that line's "=" stands beyond the largest position
};

IniLookup lookUp(const QString& key, const QString& text) {
    const QString wantedKey = TrimBlanks(upperAscii(key));
    constexpr qsizetype kLargestPosition = std::numeric_limits<qint16>::max();
    IniLookup lookup;
    QString entryName;  // carried from line to line
    const QStringList lines = linesOf(text);
    for (qsizetype index = 0; index < lines.size() && lookup.value.isEmpty(); ++index) {
        const QString line = TrimBlanks(upperAscii(lines[index]));
        if (line.isEmpty()) continue;

        const qsizetype equalsAt = positionOf(line, QStringLiteral("="));
        if (equalsAt == 0 || equalsAt > kLargestPosition) {
            lookup.endLine = index + 1;
            lookup.endedByLength = equalsAt != 0;
            break;
        }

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
            lookup.value = TrimBlanks(line.mid(equalsAt));
            lookup.blankValueSeen = lookup.blankValueSeen || lookup.value.isEmpty();
        }
    }
    return lookup;
}

// The text of a file that was read: single-byte text unless a UTF-16 byte-order mark says
// otherwise.
QString iniText(const SettingsFileContent& content) {
    return SettingsText(content, QStringConverter::Latin1);
}

bool allBlank(const QString& text) {
    const QStringList lines = linesOf(text);
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString& line) { return TrimBlanks(line).isEmpty(); });
}

// Why a file that was read gives key no value, after "it": "is empty", "holds NUL bytes", ...
QString readFileLacks(const SettingsFileContent& content, const QString& key) {
    const QString text = iniText(content);
    if (StartsWithByteOrderMark(content.bytes))
        return QStringLiteral("it starts with a second byte-order mark");
    if (text.contains(QChar(0))) {
        return QStringLiteral(
            "it holds NUL bytes (UTF-16 text without a byte-order mark, or a damaged file)");
    }
    if (allBlank(text)) return QStringLiteral("it is empty");
    const IniLookup lookup = lookUp(key, text);
    if (!lookup.value.isEmpty()) return {};
    if (lookup.blankValueSeen) return QStringLiteral("its line %1= gives no value").arg(key);
    if (lookup.endLine > 0) {
        return QStringLiteral("no line %1=... stands above line %2, which ends the reading (%3)")
            .arg(key)
            .arg(lookup.endLine)
            .arg(lookup.endedByLength ? QStringLiteral("its \"=\" stands too far to the right")
                                      : QStringLiteral("a line without \"=\""));
    }
    return QStringLiteral("it has no line %1=...").arg(key);
}

}  // namespace

QString GetIniValue(const QString& key, const QString& fileName, const QString& folder) {
    if (TrimBlanks(key).isEmpty()) return {};

    const SettingsFileContent content =
        ReadSettingsFile(SettingsFilePath(StripTrailingBackslash(folder), fileName));
    if (content.state != SettingsFileContent::State::Read) return {};
    return lookUp(key, iniText(content)).value;
}

QString IniFileProblem(const QString& fileName, const QString& folder) {
    const QString path = SettingsFilePath(StripTrailingBackslash(folder), fileName);
    const SettingsFileContent content = ReadSettingsFile(path);
    if (content.state != SettingsFileContent::State::Unreadable) return {};
    return QStringLiteral("The settings file %1 is unreadable: %2. Its settings are not used.")
               .arg(SettingsFileName(path), content.problem) +
           sentenceAfter(content.remedy);
}

QString MissingIniValueProblem(const QString& key, const QString& fileName, const QString& folder) {
    const QString path = SettingsFilePath(StripTrailingBackslash(folder), fileName);
    const SettingsFileContent content = ReadSettingsFile(path);
    QString why;
    switch (content.state) {
        case SettingsFileContent::State::Missing:
            why = QStringLiteral("it is missing");
            break;
        case SettingsFileContent::State::Unreadable:
            why = QStringLiteral("it is unreadable: ") + content.problem;
            break;
        case SettingsFileContent::State::Read:
            why = readFileLacks(content, TrimBlanks(key));
            if (why.isEmpty()) return {};
            break;
    }
    return QStringLiteral("The settings file %1 gives no %2: %3.")
               .arg(SettingsFileName(path), TrimBlanks(key), why) +
           sentenceAfter(content.remedy);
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
