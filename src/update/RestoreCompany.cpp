#include "update/RestoreCompany.h"

#include <algorithm>

#include "db/Error.h"
#include "history/CompanyTable.h"
#include "history/TableBackup.h"
#include "update/CompanyLock.h"
#include "update/DeadlockRetry.h"
#include "update/ReadBack.h"
#include "update/ReplaceBankTable.h"

namespace bankdir {
namespace {

// What a backup puts back: the table's own spelling of each column the backup names that takes
// a value, so that no name from the file goes into a statement, and the positions of those
// columns in the backup's rows.
struct WrittenColumns {
    QStringList names;
    std::vector<std::size_t> positions;
    std::vector<bool> binary;  // whether each written column holds bytes
    db::IdentityValues identity = db::IdentityValues::FromServer;
};

// Fails unless the backup holds exactly the table's columns, each once. Computed and row-version
// columns are left to the server; an identity column's values are put back as they were.
WrittenColumns MatchingColumns(const QStringList& backupColumns,
                               const std::vector<TableColumn>& tableColumns, const QString& file,
                               const QString& table) {
    const auto mismatch = [&](const QString& reason) {
        return db::Error(db::Error::kNotFound,
                         QStringLiteral("The columns of the backup file %1 no longer match the "
                                        "table %2: %3; nothing was changed.")
                             .arg(file, table, reason));
    };
    WrittenColumns written;
    QStringList matched;
    for (qsizetype position = 0; position < backupColumns.size(); ++position) {
        const QString& column = backupColumns[position];
        const auto found = std::find_if(
            tableColumns.begin(), tableColumns.end(),
            [&](const TableColumn& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
        if (found == tableColumns.end())
            throw mismatch(QStringLiteral("the table has no column \"%1\"").arg(column));
        if (matched.contains(found->name))
            throw mismatch(QStringLiteral("the column %1 is named twice").arg(found->name));
        matched << found->name;
        if (found->generated) continue;
        written.names << found->name;
        written.positions.push_back(static_cast<std::size_t>(position));
        written.binary.push_back(found->binary);
        if (found->identity) written.identity = db::IdentityValues::Given;
    }
    for (const TableColumn& column : tableColumns)
        if (!matched.contains(column.name))
            throw mismatch(QStringLiteral("the backup has no column %1").arg(column.name));
    return written;
}

// Whether text is pairs of hex digits, as an earlier version of the program backed bytes up
// (SQL Server's text of binary values, in capitals).
bool IsHexText(const QString& text) {
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

// The value of a binary column as the server is to take it: bytes as they are, and the earlier
// version's hex text (only from a file without a check line, unchecked) decoded. Text is never
// written into a binary column: anything else throws db::Error.
db::Value BinaryValue(const db::Value& value, UncheckedBackups unchecked, std::size_t row,
                      const QString& column, const QString& file) {
    const QString* text = value.text();
    if (text == nullptr) return value;
    if (unchecked == UncheckedBackups::Accept && IsHexText(*text))
        return db::Value(QByteArray::fromHex(text->toLatin1()));
    throw db::Error(db::Error::kBadArgument,
                    QStringLiteral("The backup file %1 holds text for the binary column %2 (row "
                                   "%3), which would not restore its bytes; nothing was changed.")
                        .arg(file, column)
                        .arg(row + 1));
}

// The backup's rows with the values of the written columns only.
std::vector<db::Row> WrittenRows(const std::vector<db::Row>& rows, const WrittenColumns& columns,
                                 UncheckedBackups unchecked, const QString& file) {
    std::vector<db::Row> written;
    written.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        db::Row values;
        values.reserve(columns.positions.size());
        for (std::size_t i = 0; i < columns.positions.size(); ++i) {
            const db::Value& value = rows[row].at(columns.positions[i]);
            const QString& column = columns.names[static_cast<qsizetype>(i)];
            values.push_back(columns.binary[i] ? BinaryValue(value, unchecked, row, column, file)
                                               : value);
        }
        written.push_back(std::move(values));
    }
    return written;
}

}  // namespace

RestoreCounts RestoreCompanyTable(db::Connection& connection, const QString& database,
                                  const QString& file, const QString& currentRowsBackup,
                                  UncheckedBackups unchecked) {
    const QString table = CheckedBankTable(database);
    const db::RowSet backup = ReadCompanyBackup(file, unchecked);
    RestoreCounts counts;
    RetriedAfterDeadlock(
        connection,
        [&] {
            connection.BeginTrans();
            counts.rowsBefore = LockBankTable(connection, table);
            const WrittenColumns columns = MatchingColumns(
                backup.columns, DescribeTableColumns(connection, table), file, table);
            const std::vector<db::Row> rows = WrittenRows(backup.rows, columns, unchecked, file);
            if (!currentRowsBackup.isEmpty())
                counts.rowsBefore = BackUpCompanyTable(connection, table, currentRowsBackup);
            connection.Execute(QStringLiteral("delete from %1").arg(table));
            connection.session().insert(table, columns.names, rows, connection.CommandTimeout(),
                                        columns.identity, {});
            CheckRowsReadBack(connection, table, columns.names, rows, MeantValues::AsRead);
            connection.CommitTrans();
        },
        [&] { RemoveRolledBackBackup(currentRowsBackup); });
    counts.rowsAfter = static_cast<long>(backup.rows.size());
    return counts;
}

}  // namespace bankdir
