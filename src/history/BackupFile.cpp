/*
 * Adds a check line to the CSV of a table backup and checks it again when the backup is read back.
 * BackupFileBytes writes the CSV, then one line with the row count, the SHA-256 of the CSV bytes,
 * the run id and the database. IsCompleteBackup and ReadBackupFileBytes both find that line with
 * LastLineStart, parse it with ParseCheckLine and test it against the file's folder and name with
 * CheckPlace. Reading checks in this order: NUL bytes, the check line's form, the hash, the place,
 * and last the parsed row count, so no row of a damaged or misplaced file is returned.
 */
#include "history/BackupFile.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <optional>

#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/FileError.h"
#include "startup/PrintableText.h"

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
    std::optional<BackupOrigin> origin;  // none in a check line of the earlier form
};

// Where the last line of bytes begins: after the line end before it, or 0.
qsizetype LastLineStart(const QByteArray& bytes) {
    // A trailing line end is skipped so the search finds the one before the last line. Example:
    // "a\r\nb\r\n" (size 6) searches from 4, finds '\n' at 2, and the last line starts at 3. With
    // empty bytes or a lone "\n", searchFrom is -1 and the start is 0.
    const qsizetype searchFrom = bytes.endsWith('\n') ? bytes.size() - 2 : bytes.size() - 1;
    return searchFrom < 0 ? 0 : bytes.lastIndexOf('\n', searchFrom) + 1;
}

CheckLine ParseCheckLine(const QByteArray& line) {
    // The run and the database are plain names, as run ids and company databases are.
    static const QRegularExpression form(QStringLiteral(
        "^#abanking-update backup: ([0-9]{1,18}) rows, sha256 ([0-9a-f]{64})"
        "(?:(?:, run ([A-Za-z0-9-]{1,64}))?, database ([\\p{L}\\p{N}_@$#]{1,128}))?\r\n$"));
    // The anchors and the required CRLF reject a check line that was cut before its line end. The
    // database group is optional, for the earlier form that ends after the hash, and a run can
    // appear only together with a database. At most 18 digits keeps toLongLong from overflowing.
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        throw Refused(QStringLiteral("is damaged: its check line is cut short or changed"));
    CheckLine check{match.captured(1).toLongLong(), match.captured(2).toLatin1(), std::nullopt};
    // origin is set only when a database was captured; an unmatched run group gives an empty
    // runId, which is how "no run" is written.
    if (match.hasCaptured(4)) check.origin = BackupOrigin{match.captured(3), match.captured(4)};
    return check;
}

// Refuses a check line that does not fit where its file is.
void CheckPlace(const CheckLine& check, const BackupPlace& place) {
    // A check line of the earlier form names no origin, so it is accepted only where the folder's
    // run does not name its backups.
    if (!check.origin) {
        if (place.runNamesItsBackups)
            throw Refused(QStringLiteral(
                "has a check line that names neither its run nor its database, as only backups "
                "written before check lines named them have, but its folder's run names them: "
                "it was put there from elsewhere; nothing was changed."));
        return;
    }
    // The database is compared without regard to letter case, but the run id must match exactly; a
    // folder without a manifest (empty runId) accepts only a check line that names no run.
    if (check.origin->database.compare(place.origin.database, Qt::CaseInsensitive) != 0)
        throw Refused(QStringLiteral("is not the backup of %1: its check line says it is of %2 "
                                     "(it was renamed or copied); nothing was changed.")
                          .arg(QuotedForPrinting(place.origin.database),
                               QuotedForPrinting(check.origin->database)));
    if (check.origin->runId != place.origin.runId)
        throw Refused(
            QStringLiteral("was written by %1, not by the run of its folder (%2): it was moved or "
                           "copied from another folder; nothing was changed.")
                .arg(check.origin->runId.isEmpty()
                         ? QStringLiteral("no run")
                         : QStringLiteral("the run ") + QuotedForPrinting(check.origin->runId),
                     place.origin.runId.isEmpty() ? QStringLiteral("the folder holds no manifest")
                                                  : QuotedForPrinting(place.origin.runId)));
}

db::RowSet ParseCsv(const QByteArray& csv) {
    try {
        return ReadBackupCsv(csv);
    } catch (const db::Error& damage) {
        // The CSV reader's message is prefixed so that it reads on after "The backup file <name>
        // ", like the other refusals.
        throw Refused(QStringLiteral("is damaged: ") + damage.description());
    }
}

}  // namespace

QByteArray BackupFileBytes(const db::RowSet& table, const BackupOrigin& origin) {
    const QByteArray csv = WriteBackupCsv(table);
    // Checked here because ReadBackupFileBytes refuses any file holding a NUL byte, so such a
    // backup could never be restored.
    if (csv.contains('\0'))
        throw Refused(QStringLiteral("a value holds a NUL character, which a backup cannot keep"));
    // With no run the ", run" part is left out together with its comma, which matches the optional
    // run group of ParseCheckLine.
    const QByteArray run = origin.runId.isEmpty() ? QByteArray() : ", run " + origin.runId.toUtf8();
    // The hash covers exactly the bytes before the check line, which is what both readers hash
    // again.
    return csv + kCheckLineStart + QByteArray::number(static_cast<qsizetype>(table.rows.size())) +
           " rows, sha256 " + Sha256Hex(csv) + run + ", database " + origin.database.toUtf8() +
           "\r\n";
}

bool IsCompleteBackup(const QByteArray& bytes, const BackupPlace& place) {
    const qsizetype lastLine = LastLineStart(bytes);
    try {
        // Any refusal from the parse or the place check makes the file incomplete instead of an
        // error.
        const CheckLine check = ParseCheckLine(bytes.mid(lastLine));
        CheckPlace(check, place);
        return Sha256Hex(QByteArrayView(bytes.constData(), lastLine)) == check.sha256;
    } catch (const db::Error&) {
        return false;
    }
}

db::RowSet ReadBackupFileBytes(const QByteArray& bytes, UncheckedBackups unchecked,
                               const BackupPlace& place) {
    // The position is reported counting from 1.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw Refused(QStringLiteral("is damaged: it holds a NUL byte (byte %1)").arg(nul + 1));
    const qsizetype lastLine = LastLineStart(bytes);
    // A last line that does not start with '#' is taken as a file without a check line.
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
    // The hash is checked before the place and before parsing, so a file whose lines were changed
    // is reported as changed, not as damaged CSV.
    if (Sha256Hex(csv) != check.sha256)
        throw Refused(
            QStringLiteral("does not match its check line: its lines were changed, "
                           "deleted or repeated after it was written (another "
                           "SHA-256); nothing was changed."));
    CheckPlace(check, place);
    // Only the bytes before the check line are parsed, since the check line itself is not CSV.
    db::RowSet table = ParseCsv(csv.toByteArray());
    // A file whose row count differs from its check line is refused here even though its hash
    // matched.
    if (std::ssize(table.rows) != check.rows)
        throw Refused(QStringLiteral("does not match its check line: it holds %1 rows where the "
                                     "check line says %2; nothing was changed.")
                          .arg(table.rows.size())
                          .arg(check.rows));
    return table;
}

}  // namespace bankdir
