/*
 * Builds the select and update statements of the parameter table as text, checking the table name
 * first. The value written into the update has its quotes doubled. Numbers are written into the
 * text, while a kind is left as "?" for the caller to bind.
 */
#include "common/ParamStatements.h"

#include "db/Error.h"
#include "db/StatementTemplate.h"

namespace bankdir {
namespace {

const QString& CheckedTableName(const QString& tableName) {
    if (!db::IsRegularIdentifier(tableName)) {
        throw db::Error(
            db::Error::kBadArgument,
            QStringLiteral("The parameter table name \"%1\" is not a regular identifier.")
                .arg(tableName));
    }
    return tableName;
}

}  // namespace

QString QuoteText(const QString& text) {
    // O'Brien becomes O''Brien, which inside '...' reads back as the original text.
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString ParamSelectStatement(const QString& tableName, bool byKind) {
    return QStringLiteral("Select * From ") + CheckedTableName(tableName) +
           (byKind ? QStringLiteral(" Where Sy_Kind=? Order By Sy_no")
                   : QStringLiteral(" Order By Sy_no"));
}

QString ParamUpdateStatement(const QString& tableName, const QString& value,
                             const QString& numberText, bool byKind) {
    return QStringLiteral("Update ") + CheckedTableName(tableName) +
           QStringLiteral(" set sy_values='") + QuoteText(value) +
           QStringLiteral("'  where sy_no=") + numberText +
           (byKind ? QStringLiteral(" and SY_KIND=?") : QString());
}

}  // namespace bankdir
