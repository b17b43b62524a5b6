#pragma once

#include <QString>

#include "db/Connection.h"
#include "history/BackupFile.h"

namespace bankdir {

// Row counts of a company's table around a restore.
struct RestoreCounts {
    long rowsBefore = 0;
    long rowsAfter = 0;
};

// Puts the rows of the backup file back into abanking of database through connection, on the
// same path as the update: the whole file is read and checked first (ReadCompanyBackup, with
// unchecked saying whether a file without a check line is read); then one transaction locks
// the table, backs its current rows up into currentRowsBackup (unless that is empty), deletes
// every row, inserts every backed-up row, each column by its name, values as bound parameters,
// and reads them back (ReadBack.h): it commits only when the table holds exactly the backed-up
// values, so a column that could not hold one (narrowed since the backup) fails the company
// unchanged. Text is never written into a binary column: with unchecked Accept, the hex text an
// earlier version wrote for bytes is decoded; any other text there is refused. A damaged file, a
// file whose columns are not exactly the table's columns (letter case aside), or text for a
// binary column throws db::Error before anything changes; any later failure rolls the
// transaction back and throws.
RestoreCounts RestoreCompanyTable(db::Connection& connection, const QString& database,
                                  const QString& file, const QString& currentRowsBackup = {},
                                  UncheckedBackups unchecked = UncheckedBackups::Refuse);

}  // namespace bankdir
