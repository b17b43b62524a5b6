#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Backend.h"

namespace bankdir {

// The new bank directory, read completely before any company is touched, so every company of a
// run gets the same rows even when the file is replaced or the reference company is emptied
// during the run.
struct SourceDirectory {
    // Where the rows came from: the Access file's path, or the reference company database.
    QString origin;
    bool fromAccessFile = false;
    // One row per source row, the copied columns in BankColumns() order, each value already
    // turned into the text that is written (null as empty text).
    std::vector<db::Row> rows;
};

// The reference company database, read as the source when there is no Access file.
inline const QString kReferenceDatabase = QStringLiteral("QWKO50S0001");

// The columns copied from the source into every company, in the order they are written.
const QStringList& BankColumns();

// Where each of BankColumns() stands among the columns of table, names matched whatever their
// letter case. Throws db::Error when the table lacks one.
std::vector<qsizetype> BankColumnPositions(const QStringList& columns, const QString& table);

// Opens SourceConnection on ABANKING.mdb when the program folder holds it, otherwise on the
// reference company database on serverName with the built-in login, and reads all of abanking.
// Throws db::Error when the source cannot be opened or read, lacks a copied column, or is an
// Access file in which a bank code occurs more than once (a damaged file can repeat a page).
SourceDirectory ReadSourceDirectory(const QString& serverName);

}  // namespace bankdir
