#include "history/TableBackup.h"

#include <unistd.h>

#include <QFile>

#include "db/Costs.h"
#include "db/Error.h"
#include "history/CompanyTable.h"
#include "history/DurableFile.h"
#include "history/FileError.h"
#include "history/TrustedPath.h"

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
    WriteCompanyBackup(rows, table, file);
    return static_cast<long>(rows.rows.size());
}

void WriteCompanyBackup(const db::RowSet& rows, const QString& table, const QString& file) {
    const db::MeasuredPhase phase(QStringLiteral("write backup"));
    QByteArray bytes;
    try {
        bytes = BackupFileBytes(rows);
    } catch (const db::Error& reason) {
        throw reason.withDescription(QStringLiteral("The rows of %1 cannot be backed up: %2")
                                         .arg(table, reason.description()));
    }
    WriteNewFileDurably(file, bytes);
}

void RemoveRolledBackBackup(const QString& file) {
    if (!file.isEmpty()) ::unlink(QFile::encodeName(file).constData());
}

db::RowSet ReadCompanyBackup(const QString& file, UncheckedBackups unchecked) {
    const QByteArray bytes = ReadTrustedFile(file, QStringLiteral("Cannot read the backup file"));
    try {
        return ReadBackupFileBytes(bytes, unchecked);
    } catch (const db::Error& refused) {
        throw refused.withDescription(
            QStringLiteral("The backup file %1 %2").arg(file, refused.description()));
    }
}

}  // namespace bankdir
