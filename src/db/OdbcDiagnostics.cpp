/*
 * Turns an ODBC handle's diagnostic records into one db::Error, and check throws that error for
 * any return code other than success, success with info or no data.
 */
#include "db/OdbcDiagnostics.h"

#include <QStringList>

#include "db/Error.h"

namespace db::odbc {

Error diagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback) {
    QStringList messages;
    QString firstState;
    // Records are numbered from 1, and the first call that does not succeed ends the loop.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &nativeError,
                                            message, SQLSMALLINT(std::size(message)), &length);
        if (!succeeded(rc)) break;
        if (record == 1) firstState = textOf(state);
        const QString text = textOf(message).trimmed();
        // Empty and repeated texts are dropped, so a message repeated across records appears once.
        if (!text.isEmpty() && !messages.contains(text)) messages << text;
    }
    return {Error::kDriverFailure, messages.isEmpty() ? fallback : messages.join(QLatin1Char('\n')),
            firstState};
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation) {
    if (succeeded(rc) || rc == SQL_NO_DATA) return;
    throw diagnosticError(
        handleType, handle,
        QStringLiteral("The ODBC driver failed in %1.").arg(QLatin1String(operation)));
}

}  // namespace db::odbc
