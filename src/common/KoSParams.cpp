/*
 * Keeps system parameters as shared KoSParam objects in a keyed collection that ignores letter
 * case. The collection is filled from a parameter table, and values go back through UPDATE
 * statements. Load replaces the collection and records the table name that every save later builds
 * its statements with. Item hands out the shared objects themselves, so edits made through them
 * are what the saves write. Each save runs its updates in one transaction through
 * WriteInTransaction, which reports a db::Error in a message box and returns false instead of
 * throwing.
 */
#include "common/KoSParams.h"

#include "common/FieldText.h"
#include "common/NumberText.h"
#include "common/ParamStatements.h"
#include "common/TrimBlanks.h"
#include "db/Recordset.h"
#include "db/Value.h"
#include "startup/MessageBox.h"

namespace {

// Runs step and passes over a db::Error (Load goes on past every failing step).
template <typename Step>
void PassOver(Step step) {
    // Only db::Error is swallowed; any other exception still leaves the caller.
    try {
        step();
    } catch (const db::Error&) {
    }
}

// The number text the saves put after "where sy_no=": the number SysNo begins with.
QString NumberText(const KoSParam& param) {
    // A SysNo such as "12abc" reads as 12, and one with no leading number reads as 0, before
    // db::formatReal turns it into text.
    return db::formatReal(bankdir::ReadLeadingNumber(param.SysNo()));
}

}  // namespace

std::shared_ptr<KoSParam> KoSParams::Add(const QString& sSysNo, const QString& Key,
                                         const QString& eSysType, QString* sValue,
                                         const QString& /*sDefaultValue*/) {
    // The empty check comes before any trimming, so a Key of blanks only is not empty and is
    // added.
    if (sSysNo.isEmpty() || Key.isEmpty()) {
        return nullptr;
    }
    QString value;
    if (sValue != nullptr) {
        *sValue = bankdir::TrimBlanks(*sValue);
        value = *sValue;
    }
    auto param = std::make_shared<KoSParam>();
    param->SetSysNo(sSysNo);
    // The type code must be set before the value, because SetValue reads it to decide whether to
    // normalize a date.
    param->SetSysType(bankdir::TrimBlanks(eSysType.toUpper()));
    param->SetValue(value);
    // On a duplicate key this throws db::Error 457 after param was built; the new object is then
    // dropped and never returned.
    params_.Add(Key, param);
    return param;
}

std::shared_ptr<KoSParam> KoSParams::Item(const QString& key) const {
    try {
        // The collection throws 5 for an unknown key and 9 for a bad position. Here the error is
        // shown and turned into nullptr, so callers must check the result.
        return params_.Item(key);
    } catch (const db::Error& error) {
        ShowError(error);
        return nullptr;
    }
}

std::shared_ptr<KoSParam> KoSParams::Item(int position) const {
    try {
        return params_.Item(position);
    } catch (const db::Error& error) {
        ShowError(error);
        return nullptr;
    }
}

// Shows the number, a line break and the description, with the exclamation icon, under the title
// KosysParams.
void KoSParams::ShowError(const db::Error& error) {
    bankdir::MsgBox(QString::number(error.number()) + QStringLiteral("\r\n") + error.description(),
                    bankdir::vbExclamation | bankdir::vbOKOnly, QStringLiteral("KosysParams"));
}

void KoSParams::Load(const db::ConnectionPtr& connection, const QString& kind,
                     const QString& tableName) {
    tableName_ = tableName;
    // tableName_ is recorded even when the connection is missing or closed; the parameters held
    // then stay as they were.
    if (!connection || connection->State() != db::adStateOpen) {
        return;
    }
    // The store is cleared only once the connection is known to be open. A query that fails below
    // therefore leaves it empty.
    params_ = {};
    const bool byKind = !bankdir::TrimBlanks(kind).isEmpty();
    db::Recordset rows;
    try {
        std::vector<db::Value> parameters;
        if (byKind) {
            // kind is bound only when it is not blank, matching the one "?" that
            // ParamSelectStatement adds with byKind.
            parameters.emplace_back(kind);
        }
        rows.Open(bankdir::ParamSelectStatement(tableName, byKind), connection, db::adOpenKeyset,
                  db::adLockOptimistic, parameters);
    } catch (const db::Error&) {
        // A table name that is not a regular identifier (3001) or a refused query ends Load here,
        // with the store already empty.
        return;
    }
    PassOver([&] { rows.DetachConnection(); });
    long count = 0;
    // If RecordCount fails, count stays 0 and no rows are read.
    PassOver([&] { count = rows.RecordCount(); });
    for (long row = 0; row < count; ++row) {
        // A row whose AddRow fails (null number or type code, a number already held) is left out.
        // MoveNext still runs, so the loop moves past that row.
        PassOver([&] { AddRow(rows); });
        PassOver([&] { rows.MoveNext(); });
    }
    PassOver([&] { rows.Close(); });
}

void KoSParams::AddRow(const db::Recordset& rows) {
    // A null value becomes empty text instead of failing; only the number and the type code must
    // be non-null.
    const db::Value stored = rows.Field(QStringLiteral("SY_values"));
    QString value = stored.isNull() ? QString() : bankdir::TrimBlanks(stored.toText());
    Add(bankdir::NonNullText(rows.Field(QStringLiteral("Sy_no"))),
        bankdir::NonNullText(rows.Field(QStringLiteral("SY_NO"))),
        bankdir::NonNullText(rows.Field(QStringLiteral("SY_TYPE"))), &value);
}

bool KoSParams::WriteInTransaction(db::Connection& connection, int messageIcon,
                                   const std::function<void()>& writes) const {
    // began records whether a transaction exists, so a failing BeginTrans does not lead to a
    // rollback.
    bool began = false;
    try {
        connection.BeginTrans();
        began = true;
        writes();
        connection.CommitTrans();
        return true;
    } catch (const db::Error& error) {
        if (began) {
            // The failure shown is the write's; a rollback that fails too adds nothing to it.
            PassOver([&] { connection.RollbackTrans(); });
        }
        // The message holds only the description, without the error number, and has an empty
        // title.
        bankdir::MsgBox(error.description(), messageIcon | bankdir::vbOKOnly, {});
        return false;
    }
}

bool KoSParams::SaveAll(const db::ConnectionPtr& connection) {
    // Holding nothing counts as failure; unlike SaveKind, the connection's state is not checked
    // here.
    if (!connection || Count() == 0) {
        return false;
    }
    return WriteInTransaction(*connection, bankdir::vbInformation, [&] {
        // The first failing Execute stops the loop, and the updates this call already made roll
        // back.
        for (int position = 1; position <= Count(); ++position) {
            const KoSParam& param = *params_.Item(position);
            connection->Execute(
                bankdir::ParamUpdateStatement(tableName_, param.Value(), NumberText(param)));
        }
    });
}

bool KoSParams::SaveItems(const db::ConnectionPtr& connection, const QStringList& numbers) {
    if (!connection) {
        return false;
    }
    return WriteInTransaction(*connection, bankdir::vbOKOnly, [&] {
        for (const QString& number : numbers) {
            // The lookup ignores letter case; numbers not held are skipped without a message.
            if (!Exists(number)) {
                continue;
            }
            const KoSParam& param = *params_.Item(number);
            // Unlike SaveAll, this converts with ToInteger16. A SysNo that is not wholly a number
            // throws 13, and one beyond 32767 throws 6; either rolls the whole save back.
            const QString numberText = QString::number(bankdir::ToInteger16(param.SysNo()));
            connection->Execute(
                bankdir::ParamUpdateStatement(tableName_, param.Value(), numberText));
        }
    });
}

bool KoSParams::SaveKind(const db::ConnectionPtr& connection, const QString& kind) {
    if (!connection || connection->State() != db::adStateOpen || Count() == 0) {
        return false;
    }
    return WriteInTransaction(*connection, bankdir::vbInformation, [&] {
        for (int position = 1; position <= Count(); ++position) {
            const KoSParam& param = *params_.Item(position);
            // kind is bound to SY_KIND in each update, so rows of other kinds with the same number
            // stay unchanged.
            connection->Execute(
                bankdir::ParamUpdateStatement(tableName_, param.Value(), NumberText(param), true),
                {db::Value(kind)});
        }
    });
}
