/*
 * Builds the lock-and-count statements for a bank table in the connection's dialect and runs them
 * inside its transaction. It returns the row count and turns a time-out into a message that names
 * the table and the time limit.
 */
#include "update/CompanyLock.h"

#include "db/Error.h"

namespace bankdir {

QStringList LockAndCountStatements(db::SqlDialect dialect, const QString& table) {
    if (dialect == db::SqlDialect::PostgreSql)
        return {QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table),
                QStringLiteral("SELECT count(*) FROM %1").arg(table)};
    return {QStringLiteral("SELECT COUNT(*) FROM %1 WITH (TABLOCKX, HOLDLOCK)").arg(table)};
}

long LockBankTable(db::Connection& connection, const QString& table) {
    try {
        const QStringList statements =
            LockAndCountStatements(db::DialectOf(connection.DbmsName()), table);
        // Each statement but the last is run only for its effect: on PostgreSQL that is the LOCK
        // TABLE, and on SQL Server there is none.
        for (qsizetype i = 0; i + 1 < statements.size(); ++i) connection.Execute(statements[i]);
        const db::RowSet count =
            connection.session().query(statements.last(), {}, connection.CommandTimeout());
        return count.rows.at(0).at(0).toText().toLong();
    } catch (const db::Error& failure) {
        // Only a time-out is reworded; any other db::Error passes up unchanged.
        if (!db::IsTimeLimitExceeded(failure)) throw;
        throw failure.withDescription(
            QStringLiteral("The table %1 is locked by another session; gave up after %2 s "
                           "(CompanyTimeLimit), nothing was changed.")
                .arg(table)
                .arg(connection.CommandTimeout()));
    }
}

}  // namespace bankdir
