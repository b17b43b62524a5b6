#pragma once

#include <QString>

namespace db {

// Replaces every occurrence of placeholder (e.g. "[@DataBase]", brackets included, letter case
// counted) in text by value, which stands unquoted.
QString ReplacePlaceholder(QString text, const QString& placeholder, const QString& value);

// True for a name that SQL text may carry unquoted, a regular identifier of SQL Server: a letter,
// "_", "@" or "#" first, then letters, digits, "_", "@", "$" or "#" (letters and digits of any
// script), at most 128 characters. Blanks, brackets, quotes, dots and semicolons are refused.
bool IsRegularIdentifier(const QString& name);

}  // namespace db
