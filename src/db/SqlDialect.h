#pragma once

#include <QString>

namespace db {

// The servers whose statements differ: Microsoft SQL Server, which the program serves, and
// PostgreSQL, which stands in for it in tests. Chosen by the name the driver gives the server
// (Session::dbmsName); any other name is taken for SQL Server.
enum class SqlDialect { SqlServer, PostgreSql };

SqlDialect DialectOf(const QString& dbmsName);

// name as one quoted identifier, whatever it holds: [name] with "]" doubled on SQL Server,
// "name" with '"' doubled on PostgreSQL. The name keeps its letter case.
QString QuoteIdentifier(SqlDialect dialect, const QString& name);

}  // namespace db
