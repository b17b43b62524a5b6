#pragma once

#include <QString>

#include "db/Connection.h"

namespace bankdir {

// Takes an exclusive lock on table (e.g. QWKO500001.dbo.abanking) for the rest of the
// connection's transaction, so a second run that replaces the same table waits for this one and
// then sees its rows. The wait is bounded by the connection's command time-out; a table still
// locked by another session then throws db::Error saying so. Must run inside a transaction.
void LockBankTable(db::Connection& connection, const QString& table);

}  // namespace bankdir
