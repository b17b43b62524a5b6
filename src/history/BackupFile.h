#pragma once

#include <QByteArray>

#include "db/Backend.h"

namespace bankdir {

// A backup file is the CSV text of BackupCsv.h followed by one check line, written with the
// rest before the file is renamed into place:
//   #abanking-update backup: 4000 rows, sha256 <64 hex digits>
// that is, the number of rows and the SHA-256 of every byte before the check line (the header
// and the data lines). A file cut short, or with lines deleted, repeated or changed, no longer
// matches its check line.

// The bytes of the backup file of table. Throws db::Error when a value holds a NUL character,
// which a backup cannot keep (a file holding a NUL byte is never restored).
QByteArray BackupFileBytes(const db::RowSet& table);

// Whether a backup file without a check line, as earlier versions of the program wrote them,
// is read.
enum class UncheckedBackups { Refuse, Accept };

// Reads the bytes of a backup file back, after checking them against the check line; a file
// without one is read only when unchecked is Accept, and only when it holds a row (one cut
// after its header would empty a table). Every file holding a NUL byte is refused.
// Throws db::Error whose description goes after "The backup file <name> ": "is damaged: ...",
// "has no check line ...", "does not match its check line: ...".
db::RowSet ReadBackupFileBytes(const QByteArray& bytes, UncheckedBackups unchecked);

}  // namespace bankdir
