#include "history/BackupFile.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/FileError.h"

namespace bankdir {
namespace {

const QByteArray kCheckLineStart = "#abanking-update backup: ";

QByteArray Sha256Hex(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

db::Error Refused(const QString& reason) {
    return {kFileAccessError, reason};
}

// What the check line says.
struct CheckLine {
    qsizetype rows = 0;
    QByteArray sha256;
};

// Where the last line of bytes begins: after the line end before it, or 0.
qsizetype LastLineStart(const QByteArray& bytes) {
    const qsizetype searchFrom = bytes.endsWith('\n') ? bytes.size() - 2 : bytes.size() - 1;
    return searchFrom < 0 ? 0 : bytes.lastIndexOf('\n', searchFrom) + 1;
}

CheckLine ParseCheckLine(const QByteArray& line) {
    static const QRegularExpression form(
        QStringLiteral("^#abanking-update backup: ([0-9]{1,18}) rows, sha256 ([0-9a-f]{64})\r\n$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        throw Refused(QStringLiteral("is damaged: its check line is cut short or changed"));
    return {match.captured(1).toLongLong(), match.captured(2).toLatin1()};
}

db::RowSet ParseCsv(const QByteArray& csv) {
    try {
        return ReadBackupCsv(csv);
    } catch (const db::Error& damage) {
        throw Refused(QStringLiteral("is damaged: ") + damage.description());
    }
}

}  // namespace

QByteArray BackupFileBytes(const db::RowSet& table) {
    const QByteArray csv = WriteBackupCsv(table);
    if (csv.contains('\0'))
        throw Refused(QStringLiteral("a value holds a NUL character, which a backup cannot keep"));
    return csv + kCheckLineStart + QByteArray::number(static_cast<qsizetype>(table.rows.size())) +
           " rows, sha256 " + Sha256Hex(csv) + "\r\n";
}

db::RowSet ReadBackupFileBytes(const QByteArray& bytes, UncheckedBackups unchecked) {
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw Refused(QStringLiteral("is damaged: it holds a NUL byte (byte %1)").arg(nul + 1));
    const qsizetype lastLine = LastLineStart(bytes);
    if (!bytes.mid(lastLine).startsWith('#')) {
        if (unchecked == UncheckedBackups::Refuse)
            throw Refused(QStringLiteral(
                "has no check line (its row count and SHA-256): it was cut short, or an earlier "
                "version of the program wrote it. Only a whole file of an earlier version may be "
                "restored, with --force; nothing was changed."));
        db::RowSet table = ParseCsv(bytes);
        // Nothing tells an empty table's file from one cut after its header.
        if (table.rows.empty())
            throw Refused(QStringLiteral(
                "has no check line and no row: it may have been cut after its header, so it "
                "does not empty the table; nothing was changed."));
        return table;
    }
    const CheckLine check = ParseCheckLine(bytes.mid(lastLine));
    const QByteArrayView csv(bytes.constData(), lastLine);
    if (Sha256Hex(csv) != check.sha256)
        throw Refused(
            QStringLiteral("does not match its check line: its lines were changed, "
                           "deleted or repeated after it was written (another "
                           "SHA-256); nothing was changed."));
    db::RowSet table = ParseCsv(csv.toByteArray());
    if (std::ssize(table.rows) != check.rows)
        throw Refused(QStringLiteral("does not match its check line: it holds %1 rows where the "
                                     "check line says %2; nothing was changed.")
                          .arg(table.rows.size())
                          .arg(check.rows));
    return table;
}

}  // namespace bankdir
