#include "update/ReplaceBankTable.h"

#include <future>

#include "db/Costs.h"
#include "db/Error.h"
#include "db/StatementTemplate.h"
#include "history/FileError.h"
#include "history/TableBackup.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"
#include "startup/PrintableText.h"
#include "update/CompanyLock.h"
#include "update/DeadlockRetry.h"
#include "update/DirectoryChanges.h"
#include "update/LargeChange.h"
#include "update/ReadBack.h"
#include "update/StopSignals.h"

namespace bankdir {
namespace {

constexpr int kTitleText = 104;
// A company that the new directory would rewrite wholesale, left as it was.
constexpr int kLargeChangeError = 3219;  // operation not allowed in this context

// The table's own spelling of each copied column: a quoted name must match it exactly on a
// server that tells letter case apart in names.
QStringList TableSpelling(const QStringList& tableColumns, const QString& table) {
    QStringList spelled;
    for (const qsizetype position : BankColumnPositions(tableColumns, table))
        spelled << tableColumns[position];
    return spelled;
}

// Writes the source rows, as few statements as the server allows; the row counter and the bar
// follow each statement's rows as they land.
long CopyRows(db::Connection& company, ProgressWindow& window, const SourceDirectory& source,
              const QString& table, const QStringList& tableColumns) {
    const db::MeasuredPhase phase(QStringLiteral("insert"));
    const auto count = static_cast<long>(source.rows.size());
    if (count <= 0) return 0;
    window.setBarMaximum(static_cast<float>(count));
    company.session().insert(
        table, TableSpelling(tableColumns, table), source.rows, company.CommandTimeout(),
        db::IdentityValues::FromServer, [&window](std::size_t rowsSoFar) {
            window.setTitleCaption(QStringLiteral("abanking   ") + QString::number(rowsSoFar));
            window.setBarValue(static_cast<float>(rowsSoFar));
        });
    return count;
}

// The names of table's columns, from a query that returns no row.
QStringList TableColumns(db::Connection& company, const QString& table) {
    return company.session()
        .query(QStringLiteral("select * from %1 where 1 = 0").arg(table), {},
               company.CommandTimeout())
        .columns;
}

// A run asked to stop rolls back a company it has not yet committed.
void StopIfAsked() {
    if (const int signal = StopSignal(); signal != 0)
        throw db::Error(db::Error::kCancelled,
                        QStringLiteral("stopped by signal %1 before its commit; nothing was "
                                       "changed.")
                            .arg(signal));
}

// Lets the replacement go on when changes do not rewrite the directory wholesale, or the
// rule allows it; otherwise throws db::Error with the counts, or, when a person declines,
// one that outcome marks as declined.
void CheckLargeChange(const DirectoryChanges& changes, const QString& database,
                      LargeChangeRule rule, ReplaceOutcome& outcome) {
    const std::optional<QString> largeChange = LargeChange(changes.shared);
    if (!largeChange) return;
    if (rule == LargeChangeRule::Ask) {
        if (MsgBox(QStringLiteral("%1: %2.\nReplace its bank directory all the same?")
                       .arg(database, *largeChange),
                   vbYesNo | vbExclamation | vbDefaultButton2, LoadResString(kTitleText)) == vbYes)
            return;
        outcome.declined = true;
    }
    throw db::Error(kLargeChangeError,
                    *largeChange + QStringLiteral("; if this directory is right, run again with "
                                                  "--allow-large-change"));
}

// One attempt at the company's replacement, in one transaction that holds its table locked.
void ReplaceInTransaction(db::Connection& company, ProgressWindow& window,
                          const SourceDirectory& source, const ReplaceOptions& options,
                          const QString& database, const QString& table, const QString& backupFile,
                          ReplaceOutcome& outcome) {
    company.BeginTrans();
    {
        const db::MeasuredPhase phase(QStringLiteral("lock and count"));
        outcome.rowsBefore = LockBankTable(company, table);
    }
    // The backup holds exactly the rows the delete removes: the table is locked. The rows read
    // for it also tell what the replacement changes; a preview reads them for that alone, and
    // so does a source with rows, to tell whether it would rewrite the directory wholesale.
    QStringList tableColumns;
    const bool judged = !source.rows.empty() && options.largeChange != LargeChangeRule::Allow;
    if (!backupFile.isEmpty() || options.dryRun || judged) {
        const db::RowSet current = ReadCompanyRows(company, table);
        tableColumns = current.columns;
        outcome.rowsBefore = static_cast<long>(current.rows.size());
        // A table without the copied columns fails before anything is written; the comparison
        // then runs beside the backup, on another core.
        BankColumnPositions(tableColumns, table);
        auto changes = std::async(std::launch::async, [&] {
            return options.incoming != nullptr
                       ? CompareDirectories(current, *options.incoming, table)
                       : CompareDirectories(current, source.rows, table);
        });
        if (!backupFile.isEmpty()) WriteCompanyBackup(current, table, backupFile);
        outcome.changes = changes.get();
        if (options.dryRun && options.backupProblem)
            throw db::Error(kFileAccessError, *options.backupProblem);
        if (judged) {
            try {
                CheckLargeChange(*outcome.changes, database, options.largeChange, outcome);
            } catch (const db::Error&) {
                RemoveRolledBackBackup(backupFile);
                throw;
            }
        }
    }
    outcome.backupFile = backupFile;
    StopIfAsked();
    // The preview rehearses the whole replacement, so that every failure the server would raise
    // shows, then rolls it back.
    {
        const db::MeasuredPhase phase(QStringLiteral("delete"));
        company.Execute(QStringLiteral(" Delete from ") + table, -1);
    }
    window.ShowProgress(50, {});
    window.setTitleCaption(QStringLiteral("abanking"));
    if (options.onWritingRows) options.onWritingRows();
    if (tableColumns.isEmpty()) tableColumns = TableColumns(company, table);
    const long rows = CopyRows(company, window, source, table, tableColumns);
    CheckRowsReadBack(company, table, TableSpelling(tableColumns, table), source.rows,
                      MeantValues::AsText);
    StopIfAsked();
    {
        const db::MeasuredPhase phase(QStringLiteral("commit"));
        if (options.dryRun)
            company.RollbackTrans();
        else
            company.CommitTrans();
    }
    window.ShowProgress(100, {});
    outcome.replaced = true;
    outcome.verified = true;
    outcome.rows = rows;
}

}  // namespace

QString CheckedBankTable(const QString& database) {
    if (!db::IsRegularIdentifier(database))
        throw db::Error(db::Error::kBadArgument,
                        QStringLiteral("The company database name %1 is not a plain name "
                                       "(letters, digits, _, @, $ and #); nothing was changed.")
                            .arg(QuotedForPrinting(database)));
    return db::ReplacePlaceholder(QStringLiteral("[@DataBase].dbo.abanking"),
                                  QStringLiteral("[@DataBase]"), database);
}

void ReportReplaceFailure(const QString& description) {
    MsgBox(QStringLiteral("Del_TempFile--->") + description, vbInformation,
           LoadResString(kTitleText));
}

ReplaceOutcome ReplaceBankTable(db::Connection& company, const QString& database,
                                ProgressWindow& window, const SourceDirectory& source,
                                const ReplaceOptions& options) {
    ReplaceOutcome outcome;
    try {
        const QString table = CheckedBankTable(database);
        const QString backupFile = options.backups != nullptr && !options.dryRun
                                       ? options.backups->fileFor(database)
                                       : QString();
        RetriedAfterDeadlock(
            company,
            [&] {
                ReplaceInTransaction(company, window, source, options, database, table, backupFile,
                                     outcome);
            },
            [&] { RemoveRolledBackBackup(backupFile); });
    } catch (const db::Error& failure) {
        outcome.description = failure.description();
        outcome.stopped = failure.number() == db::Error::kCancelled;
    }
    return outcome;
}

}  // namespace bankdir
