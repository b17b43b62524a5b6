#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Connection.h"

namespace bankdir {

// Queries on a company's bank table; table is a name checked to stand unquoted in a statement
// (CheckedBankTable), database.dbo.abanking.

// A column of table and how its values can be written back.
struct TableColumn {
    QString name;            // as the table spells it
    bool identity = false;   // written only with db::IdentityValues::Given
    bool generated = false;  // computed or a row version: the server makes every value
    bool binary = false;     // holds bytes (binary, varbinary, image; bytea on the test server)
};

// Every column of table, in table order, from the server's catalog.
std::vector<TableColumn> DescribeTableColumns(db::Connection& connection, const QString& table);

}  // namespace bankdir
