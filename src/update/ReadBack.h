#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Connection.h"
#include "update/StoredValues.h"

namespace bankdir {

// Reads columns of table back through connection, inside the transaction that wrote them, and
// compares them with meant, the rows that were meant to be there (one value per column, in the
// order of columns), as the server stores values (StoredValues.h), without regard to the order
// of the rows. This is the check that every row arrived whole, also where the server reports no
// row counts. Throws db::Error naming the first difference; the caller then rolls back.
void CheckRowsReadBack(db::Connection& connection, const QString& table, const QStringList& columns,
                       const std::vector<db::Row>& meant, MeantValues how);

}  // namespace bankdir
