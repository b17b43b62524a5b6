#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>

namespace db::odbc {

// The driver's diagnostic text for handle, or fallback when the driver gave none.
QString diagnosticText(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback);

// Throws db::Error with the driver's text when rc is neither success nor "no data".
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation);

inline bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// QString <-> SQLWCHAR (UTF-16 in unixODBC's wide API).
inline const SQLWCHAR* wide(const QString& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

}  // namespace db::odbc
