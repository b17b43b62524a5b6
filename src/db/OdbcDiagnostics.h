#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <string>

#include "db/Error.h"

namespace db::odbc {

// The driver's diagnostics for handle as one error: its texts, or fallback when the driver gave
// none, and the SQLSTATE of the first record.
Error diagnosticError(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback);

// Throws db::Error with the driver's text when rc is neither success nor "no data".
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation);

inline bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// QString <-> SQLWCHAR (UTF-16 in unixODBC's wide API).
inline const SQLWCHAR* wide(const QString& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// The driver's UTF-16 code units taken as they are. (QString::fromUtf16 would take a leading
// U+FEFF or U+FFFE as a byte-order mark: drop it, or swap every byte of the value.)
inline QString textOf(const SQLWCHAR* units, qsizetype length) {
    return QString(reinterpret_cast<const QChar*>(units), length);
}

// The same for a text that ends at its first NUL.
inline QString textOf(const SQLWCHAR* units) {
    return textOf(units, static_cast<qsizetype>(std::char_traits<char16_t>::length(
                             reinterpret_cast<const char16_t*>(units))));
}

}  // namespace db::odbc
