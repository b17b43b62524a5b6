#pragma once

#include <QString>
#include <QStringList>

#include "db/Connection.h"
#include "db/SqlDialect.h"

namespace bankdir {

// The statements that lock table (e.g. QWKO500001.dbo.abanking) exclusively until the
// transaction ends and count its rows; the last one returns the count. On SQL Server one
// statement that must read the whole table does both (a lock hint on a statement that may be
// answered without touching the table, such as TOP (0), might take no lock at all).
QStringList LockAndCountStatements(db::SqlDialect dialect, const QString& table);

// Takes an exclusive lock on table for the rest of the connection's transaction, so a second
// run that replaces the same table waits for this one and then sees its rows, and returns the
// number of rows the table holds. The wait is bounded by the connection's command time-out; a
// table still locked by another session then throws db::Error saying so. Must run inside a
// transaction.
long LockBankTable(db::Connection& connection, const QString& table);

}  // namespace bankdir
