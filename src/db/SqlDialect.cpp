/*
 * Picks the dialect from the driver's server name and quotes identifiers for it, doubling the
 * closing quote character so a name cannot end its quoted form early.
 */
#include "db/SqlDialect.h"

namespace db {

SqlDialect DialectOf(const QString& dbmsName) {
    return dbmsName.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive)
               ? SqlDialect::PostgreSql
               : SqlDialect::SqlServer;
}

QString QuoteIdentifier(SqlDialect dialect, const QString& name) {
    QString text = name;
    if (dialect == SqlDialect::SqlServer)
        return QLatin1Char('[') + text.replace(QLatin1Char(']'), QStringLiteral("]]")) +
               QLatin1Char(']');
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

}  // namespace db
