#pragma once

#include <QByteArray>
#include <QString>

namespace bankdir {

// The program's state between runs (backups, run folders, the run log) and the run folders a
// restore reads are used only when no other user could have made, changed or swapped them, as
// ssh treats its own files: not a symbolic link, owned by the user running the program or by
// root, and writable by nobody else. Each check throws db::Error
// "<path>: <why>; refusing to use it." when path fails it.

// path itself (a link is not followed) is such a folder.
void CheckTrustedFolder(const QString& path);

// path itself (a link is not followed) is such a regular file.
void CheckTrustedFile(const QString& path);

// Whether anything, a broken link included, stands at path.
bool PathExists(const QString& path);

// Opens the file path with flags (open(2), e.g. O_RDONLY) without following a link, and checks
// the opened file as CheckTrustedFile does. Returns the descriptor, which the caller closes.
// Throws db::Error: the check's text, or what + path + the system's reason when it cannot be
// opened.
int OpenTrustedFile(const QString& path, int flags, const QString& what);

// Reads the whole trusted file path (see OpenTrustedFile). Throws db::Error naming the file.
QByteArray ReadTrustedFile(const QString& path, const QString& what);

}  // namespace bankdir
