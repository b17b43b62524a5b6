#pragma once

#include <QString>
#include <QStringList>

#include "db/Connection.h"

namespace bankdir {

// Queries on a company's bank table; table is a name checked to stand unquoted in a statement
// (CheckedBankTable).

// The column names of table as the server reports them, in table order.
QStringList TableColumns(db::Connection& connection, const QString& table);

// The number of rows of table.
long TableRowCount(db::Connection& connection, const QString& table);

}  // namespace bankdir
