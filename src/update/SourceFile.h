#pragma once

#include <QString>
#include <optional>

#include "db/Connection.h"

namespace bankdir {

// The program folder, without a trailing separator.
QString GetAppPath();

// Where the source bank directory is looked for: ABANKING.mdb in programFolder.
QString SourceFilePath(const QString& programFolder);

// The path of the source file in programFolder when it is there: a file (never a folder) named
// ABANKING.mdb whatever its permission bits; on a file system that counts letter case, also one
// whose name differs from it in letter case only (abanking.MDB, as copied from Windows).
std::optional<QString> FindSourceFile(const QString& programFolder);

// Puts a new connection into connection (releasing the one it held) and opens it on the Access
// file mdbFile. Returns "0" when it is open, else "OpenAccessCnn->" followed by the failure's
// description; shows no message. AccessCodePage in DATA/Server.ini, when given, names the Windows
// code page of an Access 97 file's text (Big5, 950, otherwise).
QString OpenAccessCnn(const QString& mdbFile, db::ConnectionPtr& connection);

}  // namespace bankdir
