#include "history/TableBackup.h"

#include <QFile>

#include "db/Costs.h"
#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/CompanyTable.h"
#include "history/DurableFile.h"
#include "history/FileError.h"

namespace bankdir {

db::RowSet ReadCompanyRows(db::Connection& connection, const QString& table) {
    const db::MeasuredPhase phase(QStringLiteral("read old rows"));
    db::RowSet rows = connection.session().query(QStringLiteral("select * from %1").arg(table), {},
                                                 connection.CommandTimeout());
    // A value that could not be read would stand in the backup as NULL: no backup then.
    if (!rows.unreadable.empty()) {
        const auto& [column, reason] = *rows.unreadable.begin();
        throw reason.withDescription(
            QStringLiteral("The rows of %1 cannot be backed up: column %2: %3")
                .arg(table, rows.columns.value(column), reason.description()));
    }
    return rows;
}

long BackUpCompanyTable(db::Connection& connection, const QString& table, const QString& file) {
    const db::RowSet rows = ReadCompanyRows(connection, table);
    const db::MeasuredPhase phase(QStringLiteral("write backup"));
    WriteFileDurably(file, WriteBackupCsv(rows));
    return static_cast<long>(rows.rows.size());
}

db::RowSet ReadCompanyBackup(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw db::Error(
            kFileAccessError,
            QStringLiteral("Cannot read the backup file %1: %2").arg(file, input.errorString()));
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        throw db::Error(
            kFileAccessError,
            QStringLiteral("Cannot read the backup file %1: %2").arg(file, input.errorString()));
    try {
        return ReadBackupCsv(bytes);
    } catch (const db::Error& damage) {
        throw db::Error(
            damage.number(),
            QStringLiteral("The backup file %1 is damaged: %2").arg(file, damage.description()));
    }
}

}  // namespace bankdir
