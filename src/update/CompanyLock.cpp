#include "update/CompanyLock.h"

#include "db/Error.h"

namespace bankdir {
namespace {

// SQL Server holds a table lock taken by a read WITH (TABLOCKX, HOLDLOCK) until the transaction
// ends; PostgreSQL (the test server) has LOCK TABLE for it.
QString LockStatement(const QString& dbmsName, const QString& table) {
    if (dbmsName.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive))
        return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table);
    return QStringLiteral("SELECT TOP (0) 1 FROM %1 WITH (TABLOCKX, HOLDLOCK)").arg(table);
}

}  // namespace

void LockBankTable(db::Connection& connection, const QString& table) {
    try {
        connection.Execute(LockStatement(connection.DbmsName(), table));
    } catch (const db::Error& failure) {
        if (!db::IsTimeLimitExceeded(failure)) throw;
        throw failure.withDescription(
            QStringLiteral("The table %1 is locked by another session; gave up after %2 s "
                           "(CompanyTimeLimit), nothing was changed.")
                .arg(table)
                .arg(connection.CommandTimeout()));
    }
}

}  // namespace bankdir
