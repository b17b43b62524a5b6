#include "history/TableBackup.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "db/Costs.h"
#include "db/Error.h"
#include "history/CompanyTable.h"
#include "history/DurableFile.h"
#include "history/FileError.h"
#include "history/RunManifest.h"
#include "history/TrustedPath.h"

namespace bankdir {
namespace {

// Whether read is the value that was backed up as written: a single-precision number comes back
// as the double that holds it, and not-a-number as not-a-number.
bool ReadsBackAs(const db::Value& written, const db::Value& read) {
    if (const float* single = written.single())
        return read.real() != nullptr && *read.real() == static_cast<double>(*single);
    if (written.real() != nullptr && std::isnan(*written.real()))
        return read.real() != nullptr && std::isnan(*read.real());
    return written == read;
}

// Reads file back whole, checked against its check line (row count and SHA-256), and fails
// unless it holds exactly rows.
void CheckBackupReadsBack(const db::RowSet& rows, const QString& file) {
    const db::RowSet back = ReadCompanyBackup(file);
    const auto differs = [&](const QString& where) {
        return db::Error(kFileAccessError,
                         QStringLiteral("the backup file %1 does not read back as written (%2)")
                             .arg(file, where));
    };
    if (back.columns != rows.columns) throw differs(QStringLiteral("its column names"));
    if (back.rows.size() != rows.rows.size()) throw differs(QStringLiteral("its row count"));
    for (std::size_t row = 0; row < rows.rows.size(); ++row)
        for (std::size_t column = 0; column < rows.rows[row].size(); ++column)
            if (!ReadsBackAs(rows.rows[row][column], back.rows[row].at(column)))
                throw differs(QStringLiteral("row %1, column %2")
                                  .arg(row + 1)
                                  .arg(rows.columns.value(static_cast<qsizetype>(column))));
}

}  // namespace

BackupPlace PlaceOf(const QString& file) {
    const QFileInfo info(file);
    const std::optional<RunManifest> manifest = ReadManifest(info.path());
    return {{manifest ? manifest->id : QString(), info.completeBaseName()},
            manifest && manifest->number > 0};
}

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
        bytes = BackupFileBytes(rows, PlaceOf(file).origin);
    } catch (const db::Error& reason) {
        throw reason.withDescription(QStringLiteral("The rows of %1 cannot be backed up: %2")
                                         .arg(table, reason.description()));
    }
    WriteNewFileDurably(file, bytes);
    // Only a backup that restores is worth deleting the rows for; one that would not is no
    // backup, and is not left for a restore to find.
    try {
        CheckBackupReadsBack(rows, file);
    } catch (const db::Error& unusable) {
        ::unlink(QFile::encodeName(file).constData());
        throw unusable.withDescription(QStringLiteral("The rows of %1 cannot be backed up: %2")
                                           .arg(table, unusable.description()));
    }
}

void RemoveRolledBackBackup(const QString& file) {
    if (!file.isEmpty()) ::unlink(QFile::encodeName(file).constData());
}

db::RowSet ReadCompanyBackup(const QString& file, UncheckedBackups unchecked) {
    const QByteArray bytes = ReadTrustedFile(file, QStringLiteral("Cannot read the backup file"));
    try {
        return ReadBackupFileBytes(bytes, unchecked, PlaceOf(file));
    } catch (const db::Error& refused) {
        throw refused.withDescription(
            QStringLiteral("The backup file %1 %2").arg(file, refused.description()));
    }
}

}  // namespace bankdir
