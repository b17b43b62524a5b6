#pragma once

#include <QString>

namespace db {

// Replaces every occurrence of placeholder (e.g. "[@DataBase]", brackets included, letter case
// counted) in text by value, which stands unquoted.
QString ReplacePlaceholder(QString text, const QString& placeholder, const QString& value);

// True for a name that SQL text may carry unquoted: one or more ASCII letters, digits or
// underscores. Anything else (blanks, brackets, quotes, dots, semicolons) is refused.
bool IsPlainIdentifier(const QString& name);

}  // namespace db
