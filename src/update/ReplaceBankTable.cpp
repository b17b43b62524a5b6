#include "update/ReplaceBankTable.h"

#include <array>

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/StatementTemplate.h"
#include "startup/Globals.h"
#include "startup/Logins.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"
#include "update/SourceFile.h"

namespace bankdir {
namespace {

const QString kReferenceDatabase = QStringLiteral("QWKO50S0001");
const std::array<QString, 5> kColumns = {QStringLiteral("BA_NO"), QStringLiteral("BA_NAME"),
                                         QStringLiteral("AT_ENAME"), QStringLiteral("AT_DCR"),
                                         QStringLiteral("AT_DOC")};
constexpr int kTitleText = 104;
constexpr int kNoTimeLimit = 0;

// Opens SourceConnection on ABANKING.mdb when the program folder holds it, otherwise on the
// reference company database with the built-in login.
void OpenSource(const QString& serverName) {
    if (const auto mdbFile = FindSourceFile(GetAppPath())) {
        const QString status = OpenAccessCnn(*mdbFile, SourceConnection);
        if (status != QLatin1String("0")) throw db::Error(db::Error::kDriverFailure, status);
        return;
    }
    const LoginPair login = BuiltInLogin();
    SourceConnection = std::make_shared<db::Connection>();
    SourceConnection->SetCommandTimeout(kNoTimeLimit);
    SourceConnection->SetConnectionString(
        QStringLiteral("Driver={SQL Server};Server=") + db::quoteConnectionValue(serverName) +
        QStringLiteral(";Uid=") + db::quoteConnectionValue(login.login) + QStringLiteral("; Pwd=") +
        db::quoteConnectionValue(login.password) + QStringLiteral("; Database=") +
        kReferenceDatabase);
    SourceConnection->SetCursorLocation(db::adUseClient);
    SourceConnection->Open({}, {}, {}, -1);
}

// The company database name goes into statements unquoted, so only a plain name may.
QString CheckedDatabaseName() {
    if (!db::IsPlainIdentifier(CurrentDatabase))
        throw db::Error(db::Error::kBadArgument,
                        QStringLiteral("The company database name \"%1\" is not a plain name "
                                       "(letters, digits and underscores); nothing was changed.")
                            .arg(CurrentDatabase));
    return CurrentDatabase;
}

// Fails, before anything is deleted, when the source lacks a column that is copied.
void RequireColumns(const db::Recordset& source) {
    for (const QString& column : kColumns) {
        bool found = false;
        for (const QString& name : source.FieldNames())
            found = found || name.compare(column, Qt::CaseInsensitive) == 0;
        if (!found)
            throw db::Error(
                db::Error::kNotFound,
                QStringLiteral("The source table abanking has no column %1.").arg(column));
    }
}

long CopyRows(ProgressWindow& window, db::Recordset& source, const QString& database) {
    const long count = source.RecordCount();
    if (count <= 0) return 0;
    source.MoveFirst();
    window.setBarMaximum(static_cast<float>(source.RecordCount()));
    db::Recordset destination;
    destination.Open(
        db::ReplacePlaceholder(QStringLiteral(" select *  from [@DataBase].dbo.abanking"),
                               QStringLiteral("[@DataBase]"), database),
        CompanyConnection, db::adOpenDynamic, db::adLockBatchOptimistic);
    for (long row = 1; row <= count; ++row) {
        destination.AddNew();
        for (const QString& column : kColumns)
            destination.SetField(column, source.Field(column).toText());
        destination.Update();
        window.setTitleCaption(QStringLiteral("abanking   ") + QString::number(row));
        window.setBarValue(static_cast<float>(row));
        source.MoveNext();
    }
    destination.UpdateBatch();
    destination.Close();
    return count;
}

}  // namespace

ReplaceOutcome ReplaceBankTable(ProgressWindow& window, const QString& serverName) {
    bool inTransaction = false;
    try {
        OpenSource(serverName);
        const QString database = CheckedDatabaseName();
        db::Recordset source;
        source.Open(QStringLiteral("select * from abanking"), SourceConnection, -1, -1, -1);
        RequireColumns(source);

        if (!CompanyConnection)
            throw db::Error(db::Error::kClosed, QStringLiteral("There is no company connection."));
        CompanyConnection->BeginTrans();
        inTransaction = true;
        CompanyConnection->Execute(
            db::ReplacePlaceholder(QStringLiteral(" Delete from [@DataBase].dbo.abanking"),
                                   QStringLiteral("[@DataBase]"), database),
            -1);
        window.ShowProgress(50, {});
        window.setTitleCaption(QStringLiteral("abanking"));
        const long rows = CopyRows(window, source, database);
        CompanyConnection->CommitTrans();
        inTransaction = false;
        window.ShowProgress(100, {});
        source.Close();
        return {true, rows, {}};
    } catch (const db::Error& failure) {
        if (inTransaction) {
            try {
                CompanyConnection->RollbackTrans();
            } catch (const db::Error&) {
                // The connection is gone; the server has abandoned the transaction with it.
            }
        }
        MsgBox(QStringLiteral("Del_TempFile--->") + failure.description(), vbInformation,
               LoadResString(kTitleText));
        return {false, 0, failure.description()};
    }
}

}  // namespace bankdir
