#include "db/StatementTemplate.h"

namespace db {

QString ReplacePlaceholder(QString text, const QString& placeholder, const QString& value) {
    return text.replace(placeholder, value, Qt::CaseSensitive);
}

bool IsPlainIdentifier(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('_');
        if (!plain) return false;
    }
    return true;
}

}  // namespace db
