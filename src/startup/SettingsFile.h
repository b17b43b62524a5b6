#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace bankdir {

// The path of the entry of folder whose name equals name without regard to letter case, among
// the kinds of entry given; the first in character order when several spellings exist, so
// every caller reaches the same one. folder/name when there is none.
QString EntryIgnoringCase(const QString& folder, const QString& name, QDir::Filters kinds);

// The settings file fileName in folder, its name found as EntryIgnoringCase finds it among
// entries of every kind (so that a FIFO or a device in its place is found and refused).
QString SettingsFilePath(const QString& folder, const QString& fileName);

// Settings files are small text files written by hand; anything else in their place is refused
// rather than read: it could block the reader (a FIFO) or never end (a link to /dev/zero).
inline constexpr qint64 kLargestSettingsFile = qint64{1024} * 1024;

struct SettingsFileContent {
    enum class State { Read, Missing, Unreadable };
    State state = State::Missing;
    QByteArray bytes;  // the whole file without a leading UTF-8 byte-order mark
    QString problem;   // why the file is unreadable, e.g. "it is not a regular file"
};

// Reads the settings file at path whole, without ever blocking: a file that is not a regular
// file, is larger than kLargestSettingsFile or cannot be read is Unreadable.
SettingsFileContent ReadSettingsFile(const QString& path);

}  // namespace bankdir
