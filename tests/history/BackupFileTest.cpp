#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/BackupFile.h"

namespace {

using bankdir::UncheckedBackups;

// A backup of QWKO500001 in the folder of a run that names its backups.
const bankdir::BackupPlace kPlace{{"3f2c1a9e-0b7d-4e52-9a61-5d2b8c7e4f10", "QWKO500001"}, true};

QByteArray BackupFileBytes(const db::RowSet& table) {
    return bankdir::BackupFileBytes(table, kPlace.origin);
}

db::RowSet ReadBackupFileBytes(const QByteArray& bytes, UncheckedBackups unchecked) {
    return bankdir::ReadBackupFileBytes(bytes, unchecked, kPlace);
}

db::RowSet ThreeRows() {
    db::RowSet table;
    table.columns = {"ba_no", "ba_name", "at_count"};
    table.rows = {{"0040037", "臺灣測試銀行營業部", std::int64_t{7}},
                  {"0040058", "line one\r\nline two", db::Value()},
                  {"0040069", "", std::int64_t{-1}}};
    return table;
}

// The check line of csv; origin is what follows the SHA-256 (nothing in the earlier form).
QByteArray CheckLine(const QByteArray& csv, int rows,
                     const QByteArray& origin = ", run " + kPlace.origin.runId.toUtf8() +
                                                ", database QWKO500001") {
    return "#abanking-update backup: " + QByteArray::number(rows) + " rows, sha256 " +
           QCryptographicHash::hash(csv, QCryptographicHash::Sha256).toHex() + origin + "\r\n";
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

// The check line ties a file to its run and database: a file renamed, or put into another run's
// folder or a folder without a manifest, is refused. A check line of the earlier form, which
// names neither, is taken only where the folder's run does not name its backups either.
TEST(BackupFile, AFileIsReadOnlyWhereItsRunAndDatabaseSayItBelongs) {
    const QByteArray csv = bankdir::WriteBackupCsv(ThreeRows());
    const QString run = kPlace.origin.runId;
    const QString other = "8d0e7b52-6c1f-4a3b-b9d4-2e5f0a1c3d77";
    const QByteArray earlierForm = csv + CheckLine(csv, 3, "");
    const struct {
        const char* name;
        QByteArray bytes;
        bankdir::BackupPlace place;
        const char* refused;  // the reason, as it starts; nullptr: read
    } cases[] = {
        {"where it was written", BackupFileBytes(ThreeRows()), kPlace, nullptr},
        {"renamed in letter case only",
         BackupFileBytes(ThreeRows()),
         {{run, "qwko500001"}, true},
         nullptr},
        {"renamed as another company's",
         BackupFileBytes(ThreeRows()),
         {{run, "QWKO500002"}, true},
         "is not the backup of \"QWKO500002\": its check line says it is of \"QWKO500001\""},
        {"in another run's folder",
         BackupFileBytes(ThreeRows()),
         {{other, "QWKO500001"}, true},
         "was written by the run \"3f2c1a9e-0b7d-4e52-9a61-5d2b8c7e4f10\", not by the run of its "
         "folder (\"8d0e7b52"},
        {"in a folder without a manifest",
         BackupFileBytes(ThreeRows()),
         {{"", "QWKO500001"}, false},
         "was written by the run \"3f2c1a9e-0b7d-4e52-9a61-5d2b8c7e4f10\", not by the run of its "
         "folder (the folder holds no manifest)"},
        {"written outside a run folder",
         bankdir::BackupFileBytes(ThreeRows(), {"", "QWKO500001"}),
         {{"", "QWKO500001"}, false},
         nullptr},
        {"written outside a run folder, found in one",
         bankdir::BackupFileBytes(ThreeRows(), {"", "QWKO500001"}), kPlace,
         "was written by no run, not by the run of its folder"},
        {"the earlier form in a run folder of its time",
         earlierForm,
         {{run, "QWKO500001"}, false},
         nullptr},
        {"the earlier form outside a run folder",
         earlierForm,
         {{"", "QWKO500001"}, false},
         nullptr},
        {"the earlier form in a run folder that names its backups", earlierForm, kPlace,
         "has a check line that names neither its run nor its database"},
        {"a database that is no plain name", csv + CheckLine(csv, 3, ", database QWKO 1"), kPlace,
         "is damaged: its check line is cut short or changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bankdir::IsCompleteBackup(c.bytes, c.place), c.refused == nullptr);
        try {
            const db::RowSet back =
                bankdir::ReadBackupFileBytes(c.bytes, UncheckedBackups::Refuse, c.place);
            EXPECT_EQ(c.refused, nullptr) << "read";
            EXPECT_EQ(back.rows, ThreeRows().rows);
        } catch (const db::Error& error) {
            ASSERT_NE(c.refused, nullptr) << error.description().toStdString();
            EXPECT_TRUE(error.description().startsWith(QString::fromUtf8(c.refused)))
                << error.description().toStdString();
            if (!error.description().startsWith("is damaged")) {
                EXPECT_TRUE(error.description().endsWith("nothing was changed."))
                    << error.description().toStdString();
            }
        }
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
