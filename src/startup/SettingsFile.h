#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringConverter>

namespace bankdir {

// The path of the entry of folder whose name equals name without regard to letter case, among
// the kinds of entry given; the first in character order when several spellings exist, so
// every caller reaches the same one. folder/name when there is none.
QString EntryIgnoringCase(const QString& folder, const QString& name, QDir::Filters kinds);

// The settings file fileName in folder, its name found as EntryIgnoringCase finds it among
// entries of every kind (so that a FIFO or a device in its place is found and refused).
QString SettingsFilePath(const QString& folder, const QString& fileName);

// The settings file at path as messages name it: the real folder, every link in its path
// resolved (the program's DATA link names /etc/abanking-update), and where the file itself is
// a link, what it leads to.
QString SettingsFileName(const QString& path);

// The group that may read the installed settings files (the package's postinst makes it).
inline const QString kProgramGroup = QStringLiteral("abanking-update");

// Settings files are small text files written by hand; anything else in their place is refused
// rather than read: it could block the reader (a FIFO) or never end (a link to /dev/zero).
inline constexpr qint64 kLargestSettingsFile = qint64{1024} * 1024;

struct SettingsFileContent {
    enum class State { Read, Missing, Unreadable };
    // The byte-order mark the file starts with, as Windows Notepad writes one.
    enum class Mark { None, Utf8, Utf16LittleEndian, Utf16BigEndian };
    State state = State::Missing;
    Mark mark = Mark::None;
    QByteArray bytes;  // the whole file without its byte-order mark
    QString problem;   // why the file is unreadable, e.g. "it is not a regular file"
    QString remedy;    // what the user can do about it, as a sentence; often empty
};

// Reads the settings file at path whole, without ever blocking: a file that is not a regular
// file, is larger than kLargestSettingsFile or cannot be read is Unreadable. A file of the
// program's group that the user may not read gets the remedy: join that group.
SettingsFileContent ReadSettingsFile(const QString& path);

// Whether bytes start with a byte-order mark (UTF-8 or UTF-16 in either byte order).
bool StartsWithByteOrderMark(const QByteArray& bytes);

// The text of a file that was read: UTF-16 when it starts with a UTF-16 byte-order mark (either
// byte order), else the bytes read as unmarked says.
QString SettingsText(const SettingsFileContent& content, QStringConverter::Encoding unmarked);

}  // namespace bankdir
