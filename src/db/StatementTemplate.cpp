/*
 * Substitutes values into SQL text and checks whether a name may stand there unquoted.
 */
#include "db/StatementTemplate.h"

namespace db {

QString ReplacePlaceholder(QString text, const QString& placeholder, const QString& value) {
    return text.replace(placeholder, value, Qt::CaseSensitive);
}

bool IsRegularIdentifier(const QString& name) {
    constexpr qsizetype kMaxLength = 128;
    if (name.isEmpty() || name.size() > kMaxLength) return false;
    const auto isOneOf = [](QChar c, QLatin1String set) { return set.contains(c); };
    // "$" and digits pass only after the first character: "#t" passes, "$x" and "1a" fail.
    if (!name.front().isLetter() && !isOneOf(name.front(), QLatin1String("_@#"))) return false;
    for (const QChar c : name)
        if (!c.isLetter() && !c.isDigit() && !isOneOf(c, QLatin1String("_@$#"))) return false;
    return true;
}

}  // namespace db
