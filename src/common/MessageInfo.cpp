/*
 * Loads one function's message texts, together with the shared 'Public' texts, into a keyed
 * collection that ignores letter case, then answers lookups from memory. Initialize picks the
 * table from a selector, runs the query with the function type bound as a parameter, and adds each
 * trimmed code with its trimmed text. Text only looks codes up.
 */
#include "common/MessageInfo.h"

#include "common/FieldText.h"
#include "common/TrimBlanks.h"
#include "db/Error.h"
#include "db/Recordset.h"

namespace {

// The message text table a selector names; throws db::Error 3001 for a selector naming none.
QString MessageTable(const QString& strSoftLx) {
    const QString selector = bankdir::TrimBlanks(strSoftLx);
    // Only blanks are trimmed, so " 2 " selects the second table, while "02" throws.
    if (selector.isEmpty() || selector == u"0" || selector == u"1") {
        return QStringLiteral("ToolsPSIMPLEBIG5_01");
    }
    if (selector == u"2") {
        return QStringLiteral("ToolsPSIMPLEBIG5_02");
    }
    throw db::Error(db::Error::kBadArgument,
                    QStringLiteral("No message text table for selector \"%1\".").arg(selector));
}

}  // namespace

void MessageInfo::Initialize(const QString& strValue, const QString& strSoftLx) {
    if (!connection_ || connection_->State() == db::adStateClosed) {
        return;
    }
    const QString statement =
        QStringLiteral("Select * From ") + MessageTable(strSoftLx) +
        QStringLiteral(" Where PFUNCTYPE=? or PFUNCTYPE='Public' Order by PITEMCODE");
    db::Recordset rows;
    rows.Open(statement, connection_, db::adOpenKeyset, db::adLockReadOnly, {db::Value(strValue)});
    // Rows are read up to the count, not until end of file. An exception midway keeps the texts
    // already added and leaves Close unreached.
    const long count = rows.RecordCount();
    for (long row = 0; row < count; ++row) {
        const QString text =
            bankdir::TrimBlanks(bankdir::NonNullText(rows.Field(QStringLiteral("PTEXT"))));
        const QString code =
            bankdir::TrimBlanks(bankdir::NonNullText(rows.Field(QStringLiteral("PITEMCODE"))));
        texts_.Add(code, text);
        rows.MoveNext();
    }
    rows.Close();
}

QString MessageInfo::Text(const QString& Index) const {
    const QString* text = texts_.Find(Index);
    // An unknown code gives empty text, just as a stored empty text does.
    return text != nullptr ? *text : QString();
}
