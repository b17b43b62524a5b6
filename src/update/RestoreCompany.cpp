#include "update/RestoreCompany.h"

#include <algorithm>

#include "db/Error.h"
#include "history/CompanyTable.h"
#include "history/TableBackup.h"
#include "update/CompanyLock.h"
#include "update/ReplaceBankTable.h"

namespace bankdir {
namespace {

// The table's own spelling of each column the backup names, in the backup's order, so that no
// name from the file goes into a statement. Fails unless the backup holds exactly the table's
// columns, each once.
QStringList MatchingColumns(const QStringList& backupColumns, const QStringList& tableColumns,
                            const QString& file, const QString& table) {
    const auto mismatch = [&](const QString& reason) {
        return db::Error(db::Error::kNotFound,
                         QStringLiteral("The columns of the backup file %1 no longer match the "
                                        "table %2: %3; nothing was changed.")
                             .arg(file, table, reason));
    };
    QStringList matched;
    for (const QString& column : backupColumns) {
        const auto found = std::find_if(
            tableColumns.begin(), tableColumns.end(),
            [&](const QString& name) { return name.compare(column, Qt::CaseInsensitive) == 0; });
        if (found == tableColumns.end())
            throw mismatch(QStringLiteral("the table has no column \"%1\"").arg(column));
        if (matched.contains(*found))
            throw mismatch(QStringLiteral("the column %1 is named twice").arg(*found));
        matched << *found;
    }
    for (const QString& name : tableColumns)
        if (!matched.contains(name))
            throw mismatch(QStringLiteral("the backup has no column %1").arg(name));
    return matched;
}

}  // namespace

RestoreCounts RestoreCompanyTable(db::Connection& connection, const QString& database,
                                  const QString& file, const QString& currentRowsBackup,
                                  UncheckedBackups unchecked) {
    const QString table = CheckedBankTable(database);
    const db::RowSet backup = ReadCompanyBackup(file, unchecked);
    RestoreCounts counts;
    connection.BeginTrans();
    try {
        LockBankTable(connection, table);
        const QStringList columns =
            MatchingColumns(backup.columns, TableColumns(connection, table), file, table);
        counts.rowsBefore = BackUpOrCountRows(connection, table, currentRowsBackup);
        connection.Execute(QStringLiteral("delete from %1").arg(table));
        connection.session().insert(table, columns, backup.rows, connection.CommandTimeout());
        connection.CommitTrans();
    } catch (const db::Error&) {
        connection.AbandonTrans();
        throw;
    }
    counts.rowsAfter = static_cast<long>(backup.rows.size());
    return counts;
}

}  // namespace bankdir
