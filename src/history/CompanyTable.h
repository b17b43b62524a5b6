#pragma once

#include <QString>
#include <QStringList>

#include "db/Connection.h"

namespace bankdir {

// "<database>.dbo.abanking". The name goes into statements unquoted, so a database name that is
// not plain (letters, digits, underscores) is refused with db::Error.
QString CompanyTable(const QString& database);

// The column names of table as the server reports them, in table order.
QStringList TableColumns(db::Connection& connection, const QString& table);

// The number of rows of table.
long TableRowCount(db::Connection& connection, const QString& table);

}  // namespace bankdir
