/*
 * Maps a company's kind and key to its database name; both are trimmed, and only the kind is
 * upper-cased before it is compared.
 */
#include "update/CompanyDatabase.h"

#include "startup/IniFile.h"

namespace bankdir {

std::optional<QString> CompanyDatabaseName(const QString& kind, const QString& key) {
    const QString trimmedKind = TrimBlanks(kind).toUpper();
    const QString trimmedKey = TrimBlanks(key);
    // Kind "t" with key "0001" gives "QWKO500001".
    if (trimmedKind == QLatin1String("T")) return QStringLiteral("QWKO50") + trimmedKey;
    if (trimmedKind == QLatin1String("S")) return QStringLiteral("SQWKO50") + trimmedKey;
    return std::nullopt;
}

}  // namespace bankdir
