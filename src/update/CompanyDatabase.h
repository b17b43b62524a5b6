#pragma once

#include <QString>
#include <optional>

namespace bankdir {

// The database of a company of PCOMPANY: "QWKO50" + key for kind T, "SQWKO50" + key for kind S
// (the kind trimmed and compared in upper case; the key as stored, trimmed). Any other kind
// names no database.
std::optional<QString> CompanyDatabaseName(const QString& kind, const QString& key);

}  // namespace bankdir
