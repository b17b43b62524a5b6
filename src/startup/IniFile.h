#pragma once

#include <QString>

namespace bankdir {

// The value of the first line of fileName in folder whose name matches key and whose value is
// not empty, in upper case; empty text when there is none or the file cannot be read. The file
// name ignores letter case (the first in character order when several spellings exist); a
// byte-order mark at the start of the file is skipped, and a UTF-16 one (either byte order)
// makes the file UTF-16 text; any other file is read as single-byte text.
QString GetIniValue(const QString& key, const QString& fileName, const QString& folder);

// Why fileName in folder, which GetIniValue reads as having no values, cannot be read (not a
// regular file, too large, no permission), naming the real file and, where the user can do
// something about it, what; empty text when the file is missing or readable.
QString IniFileProblem(const QString& fileName, const QString& folder);

// Why GetIniValue finds no value of key in fileName in folder, naming the real file: missing,
// unreadable, empty, two byte-order marks, NUL bytes, a blank value, no such line above the
// line that ends the reading, no such line at all; empty text when there is a value.
QString MissingIniValueProblem(const QString& key, const QString& fileName, const QString& folder);

// text without its leading and trailing spaces; tabs and other white space stay.
QString TrimBlanks(const QString& text);

// path without its last character when that is a path separator; otherwise path unchanged.
QString StripTrailingBackslash(const QString& path);

// The path of the settings folder folderName (e.g. "DATA" or "data") under programFolder, the
// folder found without regard to letter case (the first in character order when several spellings
// exist, so "DATA" and "data" always lead to the same folder); the name as given when none
// exists.
QString SettingsFolder(const QString& programFolder, const QString& folderName);

// The folder of the running program's executable, without a trailing separator.
QString ProgramFolder();

// Makes ProgramFolder() answer folder instead (tests, tools); empty text restores the default.
void SetProgramFolder(const QString& folder);

}  // namespace bankdir
