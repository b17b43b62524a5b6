#pragma once

#include <QString>

#include "db/Backend.h"
#include "db/Connection.h"
#include "history/BackupFile.h"

namespace bankdir {

// Where file is (see BackupFile.h): the run of its folder's manifest, when the folder holds one,
// and the database its name names (<database>.csv).
BackupPlace PlaceOf(const QString& file);

// Writes every row and every column of table (e.g. QWKO500001.dbo.abanking, checked by
// CheckedBankTable), read through connection inside the caller's transaction after its lock, so
// the rows are exactly the ones about to be replaced, to file in the
// backup form (see BackupFile.h), durably and readable by its owner only. Returns the number of
// rows. Throws db::Error when the table cannot be read or kept in a backup, or the file cannot
// be written or does not read back as the rows (WriteCompanyBackup); file is then absent or as
// it was.
long BackUpCompanyTable(db::Connection& connection, const QString& table, const QString& file);

// Every row and column of table, read as BackUpCompanyTable reads them for its backup; throws
// db::Error when a value cannot be read exactly.
db::RowSet ReadCompanyRows(db::Connection& connection, const QString& table);

// Writes rows, read from table by ReadCompanyRows, to file as BackUpCompanyTable does, its check
// line naming the place of file (PlaceOf): as a new file (one that is there already is never
// replaced), then read back whole and checked against its check line and against rows. Throws
// db::Error when it cannot be written or does not read back as rows; the file is then absent, or as
// it was when it was there before.
void WriteCompanyBackup(const db::RowSet& rows, const QString& table, const QString& file);

// Removes file, the backup of an attempt whose transaction the server rolled back: the rows it
// holds were never deleted, and the next attempt backs them up again into a new file.
void RemoveRolledBackBackup(const QString& file);

// Reads a whole backup file back, checked against its check line (see BackupFile.h; a file
// without one only when unchecked is Accept). The file is opened without following a link and
// must be one no other user could have written (TrustedPath.h). Throws db::Error naming the file
// and what is wrong with it.
db::RowSet ReadCompanyBackup(const QString& file,
                             UncheckedBackups unchecked = UncheckedBackups::Refuse);

}  // namespace bankdir
