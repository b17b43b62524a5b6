#include "db/Error.h"

#include <QStringList>

namespace db {

bool IsServerUnreachable(const Error& failure) {
    // Drivers report every failed attempt to connect in SQLSTATE class 08 or as a login time-out;
    // some (psqlODBC) use 08001 also when the server answered with a refusal, which its text
    // then shows.
    static const QStringList kUnreachableStates = {QStringLiteral("08001"), QStringLiteral("08S01"),
                                                   QStringLiteral("HYT00"),
                                                   QStringLiteral("HYT01")};
    static const QStringList kServerAnswers = {
        QStringLiteral("FATAL:"), QStringLiteral("Login failed"),
        QStringLiteral("Cannot open database"), QStringLiteral("no such database"),
        QStringLiteral("authentication")};
    if (!kUnreachableStates.contains(failure.sqlState(), Qt::CaseInsensitive)) return false;
    for (const QString& answer : kServerAnswers)
        if (failure.description().contains(answer, Qt::CaseInsensitive)) return false;
    return true;
}

bool IsTimeLimitExceeded(const Error& failure) {
    // HYT00: the driver's own time-out (SQL Server's drivers); 57014: PostgreSQL cancelled the
    // statement at its statement_timeout; 55P03: a lock not granted in time.
    static const QStringList kTimeLimitStates = {QStringLiteral("HYT00"), QStringLiteral("57014"),
                                                 QStringLiteral("55P03")};
    return kTimeLimitStates.contains(failure.sqlState(), Qt::CaseInsensitive) ||
           failure.description().contains(QStringLiteral("Lock request time out"),
                                          Qt::CaseInsensitive);
}

}  // namespace db

namespace db {

bool IsDeadlockVictim(const Error& failure) {
    // 40001: SQL Server's deadlock victim (error 1205) and any server's serialization failure;
    // 40P01: PostgreSQL's deadlock.
    return failure.sqlState() == QLatin1String("40001") ||
           failure.sqlState().compare(QLatin1String("40P01"), Qt::CaseInsensitive) == 0;
}

}  // namespace db
