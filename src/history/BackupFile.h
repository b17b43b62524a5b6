#pragma once

#include <QByteArray>

#include "db/Backend.h"

namespace bankdir {

// A backup file is the CSV text of BackupCsv.h followed by one check line, written with the
// rest before the file is renamed into place:
//   #abanking-update backup: 4000 rows, sha256 <64 hex digits>, run <run id>, database QWKO500001
// that is, the number of rows and the SHA-256 of every byte before the check line (the header
// and the data lines), the id of the run whose folder it was written into (left out, with its
// comma, when the folder has no manifest) and the database it is of. A file cut short, or with
// lines deleted, repeated or changed, no longer matches its check line; one renamed or put into
// another run's folder no longer matches where it is. Backups written before the check line
// named them end after the SHA-256.

// What a backup is of: the run whose folder holds it, and the database.
struct BackupOrigin {
    QString runId;  // the id of its folder's manifest; empty when the folder has none
    QString database;
};

// Where a backup file is found: what its folder and its name say it must be of.
struct BackupPlace {
    BackupOrigin origin;
    // The folder's run names its backups (its manifest has a run number), so a check line that
    // names no run and database was not written there.
    bool runNamesItsBackups = false;
};

// The bytes of the backup file of table, of origin. Throws db::Error when a value holds a NUL
// character, which a backup cannot keep (a file holding a NUL byte is never restored).
QByteArray BackupFileBytes(const db::RowSet& table, const BackupOrigin& origin);

// Whether bytes are a whole backup file found at place: they end in a check line that fits
// place (see ReadBackupFileBytes), and its SHA-256 is theirs. Cheaper than reading the file
// back, for telling complete backups from the rest.
bool IsCompleteBackup(const QByteArray& bytes, const BackupPlace& place);

// Whether bytes are a whole backup file: they end in a check line, and its SHA-256 is theirs.
// Cheaper than reading the file back, for telling complete backups from the rest.
bool MatchesItsCheckLine(const QByteArray& bytes);

// Whether a backup file without a check line, as earlier versions of the program wrote them,
// is read.
enum class UncheckedBackups { Refuse, Accept };

// Reads the bytes of a backup file found at place back, after checking them against the check
// line, whose database must be place's (without regard to letter case) and whose run must be
// that of place's folder (none when the folder has no manifest); a check line naming neither
// is taken only where the folder's run does not name its backups. A file without a check line
// is read only when unchecked is Accept, and only when it holds a row (one cut after its header
// would empty a table). Every file holding a NUL byte is refused. Throws db::Error whose
// description goes after "The backup file <name> ": "is damaged: ...", "has no check line ...",
// "does not match its check line: ...", "is not the backup of ...", "was written by ...".
db::RowSet ReadBackupFileBytes(const QByteArray& bytes, UncheckedBackups unchecked,
                               const BackupPlace& place);

}  // namespace bankdir
