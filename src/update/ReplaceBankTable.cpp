#include "update/ReplaceBankTable.h"

#include "db/Costs.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/StatementTemplate.h"
#include "history/FileError.h"
#include "history/TableBackup.h"
#include "startup/Globals.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"
#include "update/CompanyLock.h"
#include "update/DeadlockRetry.h"
#include "update/DirectoryChanges.h"

namespace bankdir {
namespace {

constexpr int kTitleText = 104;

long CopyRows(ProgressWindow& window, const SourceDirectory& source, const QString& table) {
    const db::MeasuredPhase phase(QStringLiteral("insert"));
    const auto count = static_cast<long>(source.rows.size());
    if (count <= 0) return 0;
    window.setBarMaximum(static_cast<float>(count));
    db::Recordset destination;
    destination.Open(QStringLiteral(" select *  from ") + table, CompanyConnection,
                     db::adOpenDynamic, db::adLockBatchOptimistic);
    long row = 0;
    for (const db::Row& values : source.rows) {
        ++row;
        destination.AddNew();
        for (qsizetype column = 0; column < BankColumns().size(); ++column)
            destination.SetField(BankColumns()[column], values[static_cast<std::size_t>(column)]);
        destination.Update();
        window.setTitleCaption(QStringLiteral("abanking   ") + QString::number(row));
        window.setBarValue(static_cast<float>(row));
    }
    destination.UpdateBatch();
    destination.Close();
    return count;
}

// One attempt at the company's replacement, in one transaction that holds its table locked.
void ReplaceInTransaction(ProgressWindow& window, const SourceDirectory& source,
                          const ReplaceOptions& options, const QString& table,
                          const QString& backupFile, ReplaceOutcome& outcome) {
    CompanyConnection->BeginTrans();
    {
        const db::MeasuredPhase phase(QStringLiteral("lock and count"));
        outcome.rowsBefore = LockBankTable(*CompanyConnection, table);
    }
    // The backup holds exactly the rows the delete removes: the table is locked. The rows read
    // for it also tell what the replacement changes; a preview reads them for that alone.
    if (!backupFile.isEmpty() || options.dryRun) {
        const db::RowSet current = ReadCompanyRows(*CompanyConnection, table);
        outcome.rowsBefore = static_cast<long>(current.rows.size());
        outcome.changes = CompareDirectories(current, source.rows, table);
        if (!backupFile.isEmpty()) WriteCompanyBackup(current, table, backupFile);
        if (options.dryRun && options.backupProblem)
            throw db::Error(kFileAccessError, *options.backupProblem);
    }
    outcome.backupFile = backupFile;
    // The preview rehearses the whole replacement, so that every failure the server would raise
    // shows, then rolls it back.
    {
        const db::MeasuredPhase phase(QStringLiteral("delete"));
        CompanyConnection->Execute(QStringLiteral(" Delete from ") + table, -1);
    }
    window.ShowProgress(50, {});
    window.setTitleCaption(QStringLiteral("abanking"));
    const long rows = CopyRows(window, source, table);
    {
        const db::MeasuredPhase phase(QStringLiteral("commit"));
        if (options.dryRun)
            CompanyConnection->RollbackTrans();
        else
            CompanyConnection->CommitTrans();
    }
    window.ShowProgress(100, {});
    outcome.replaced = true;
    outcome.rows = rows;
}

}  // namespace

QString CheckedBankTable(const QString& database) {
    if (!db::IsRegularIdentifier(database))
        throw db::Error(db::Error::kBadArgument,
                        QStringLiteral("The company database name \"%1\" is not a plain name "
                                       "(letters, digits, _, @, $ and #); nothing was changed.")
                            .arg(database));
    return db::ReplacePlaceholder(QStringLiteral("[@DataBase].dbo.abanking"),
                                  QStringLiteral("[@DataBase]"), database);
}

void ReportReplaceFailure(const QString& description) {
    MsgBox(QStringLiteral("Del_TempFile--->") + description, vbInformation,
           LoadResString(kTitleText));
}

ReplaceOutcome ReplaceBankTable(ProgressWindow& window, const SourceDirectory& source,
                                const ReplaceOptions& options) {
    ReplaceOutcome outcome;
    try {
        const QString table = CheckedBankTable(CurrentDatabase);
        if (!CompanyConnection)
            throw db::Error(db::Error::kClosed, QStringLiteral("There is no company connection."));
        const QString backupFile = options.backups != nullptr && !options.dryRun
                                       ? options.backups->fileFor(CurrentDatabase)
                                       : QString();
        RetriedAfterDeadlock(*CompanyConnection, [&] {
            ReplaceInTransaction(window, source, options, table, backupFile, outcome);
        });
        return outcome;
    } catch (const db::Error& failure) {
        ReportReplaceFailure(failure.description());
        outcome.description = failure.description();
        return outcome;
    }
}

}  // namespace bankdir
