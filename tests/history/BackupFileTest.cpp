#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/BackupFile.h"

namespace {

using bankdir::BackupFileBytes;
using bankdir::ReadBackupFileBytes;
using bankdir::UncheckedBackups;

db::RowSet ThreeRows() {
    db::RowSet table;
    table.columns = {"ba_no", "ba_name", "at_count"};
    table.rows = {{"0040037", "臺灣測試銀行營業部", std::int64_t{7}},
                  {"0040058", "line one\r\nline two", db::Value()},
                  {"0040069", "", std::int64_t{-1}}};
    return table;
}

QByteArray CheckLine(const QByteArray& csv, int rows) {
    return "#abanking-update backup: " + QByteArray::number(rows) + " rows, sha256 " +
           QCryptographicHash::hash(csv, QCryptographicHash::Sha256).toHex() + "\r\n";
}

TEST(BackupFile, EndsWithTheRowCountAndTheSha256OfEverythingBefore) {
    const db::RowSet table = ThreeRows();
    const QByteArray csv = bankdir::WriteBackupCsv(table);
    EXPECT_EQ(BackupFileBytes(table), csv + CheckLine(csv, 3));
    const db::RowSet back = ReadBackupFileBytes(BackupFileBytes(table), UncheckedBackups::Refuse);
    EXPECT_EQ(back.columns, table.columns);
    EXPECT_EQ(back.rows, table.rows);
    db::RowSet empty;
    empty.columns = {"ba_no"};
    EXPECT_EQ(BackupFileBytes(empty), "\"ba_no\"\r\n" + CheckLine("\"ba_no\"\r\n", 0));
    EXPECT_TRUE(ReadBackupFileBytes(BackupFileBytes(empty), UncheckedBackups::Refuse).rows.empty());
}

// Every file that is not exactly what was written is refused, also when its CSV alone reads
// well; a file without a check line only when it is asked for (an earlier version's file), and
// a NUL byte always.
TEST(BackupFile, AFileThatIsNotWhatWasWrittenIsRefused) {
    const QByteArray csv = bankdir::WriteBackupCsv(ThreeRows());
    const QByteArray whole = csv + CheckLine(csv, 3);
    const QByteArray header = "\"ba_no\",\"ba_name\",\"at_count\"\r\n";
    const QByteArray row1 = "\"0040037\",\"臺灣測試銀行營業部\",7\r\n";
    const QByteArray row2 = "\"0040058\",\"line one\r\nline two\",\r\n";
    const QByteArray row3 = "\"0040069\",\"\",-1\r\n";
    ASSERT_EQ(csv, header + row1 + row2 + row3);
    QByteArray nul = csv;
    nul.replace("line one", QByteArray("line\0one", 8));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* refused;         // the reason, as it starts
        bool acceptedWhenUnchecked;  // read when files without a check line are accepted
    } cases[] = {
        {"cut at a row boundary", header + row1 + row2, "has no check line", true},
        // A header alone may be a file cut after it: not even --force empties a table with it.
        {"header only", header, "has no check line", false},
        {"empty", "", "has no check line", false},
        {"an earlier version's whole file", csv, "has no check line", true},
        {"a row deleted", header + row1 + row3 + CheckLine(csv, 3), "does not match its check line",
         false},
        {"a row repeated", header + row1 + row1 + row2 + row3 + CheckLine(csv, 3),
         "does not match its check line", false},
        {"a value changed", QByteArray(whole).replace("-1\r\n", "-2\r\n"),
         "does not match its check line", false},
        {"the check line cut", whole.chopped(3), "is damaged: its check line", false},
        {"another row count", csv + CheckLine(csv, 4),
         "does not match its check line: it holds 3 rows where the check line says 4", false},
        {"a NUL byte inside a value", nul + CheckLine(nul, 3),
         "is damaged: it holds a NUL byte (byte 89)", false},
        {"a NUL byte in a file without a check line", nul, "is damaged: it holds a NUL byte",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadBackupFileBytes(c.bytes, UncheckedBackups::Refuse);
            ADD_FAILURE() << "read";
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.description().startsWith(QString::fromUtf8(c.refused)))
                << error.description().toStdString();
        }
        if (c.acceptedWhenUnchecked)
            EXPECT_NO_THROW(ReadBackupFileBytes(c.bytes, UncheckedBackups::Accept));
        else
            EXPECT_THROW(ReadBackupFileBytes(c.bytes, UncheckedBackups::Accept), db::Error);
    }
}

TEST(BackupFile, AMissingCheckLineSaysHowAnEarlierVersionsFileIsRestored) {
    try {
        ReadBackupFileBytes(bankdir::WriteBackupCsv(ThreeRows()), UncheckedBackups::Refuse);
        FAIL() << "read";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(),
                  "has no check line (its row count and SHA-256): it was cut short, or an earlier "
                  "version of the program wrote it. Only a whole file of an earlier version may "
                  "be restored, with --force; nothing was changed.");
    }
}

// A value holding a NUL character would make a backup that no restore takes: no backup then.
TEST(BackupFile, AValueHoldingANulCharacterIsNotBackedUp) {
    db::RowSet table;
    table.columns = {"ba_name"};
    table.rows = {{QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")}};
    try {
        BackupFileBytes(table);
        FAIL() << "written";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), "a value holds a NUL character, which a backup cannot keep");
    }
}

}  // namespace
