/*
 * Tests backing up a company's abanking table into a checked CSV file and restoring it from one.
 * Before each test, SetUp refills the table with four rows of awkward values and keeps a snapshot
 * of them. The tests then drive BackUpCompanyTable, ReadCompanyBackup, RestoreCompanyTable or
 * WriteCompanyBackup against that data. A backup is CSV text followed by a check line holding the
 * row count and the SHA-256 of the text; Checked builds such files and CsvOf strips the line
 * again. Every refused file must throw db::Error with a telling message and leave the table's rows
 * as they were.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/CommonDatabase.h"
#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/TableBackup.h"
#include "support/TestServer.h"
#include "update/RestoreCompany.h"

namespace historytest {
namespace {

using testsupport::queryRows;

// The suite's own company database: kTable names its table with database and schema, while
// kAllRows reads it without them through queryRows on this database.
const QString kDatabase = QStringLiteral("QWKO50HIST01");
// The five copied columns plus columns of other kinds that a company's table may have.
const QString kColumns = QStringLiteral(
    "BA_NO varchar(10), BA_NAME varchar(60), AT_ENAME varchar(120), AT_DCR varchar(60), "
    "AT_DOC varchar(60), AT_COUNT integer, AT_RATE numeric(12,4), AT_SINCE timestamp, "
    "AT_SCORE double precision, AT_OPEN boolean, AT_SMALL real");
const QString kTable = QStringLiteral("QWKO50HIST01.dbo.abanking");
// Ordering by ctid compares rows in their stored order, so a restore must also write the backup's
// rows back in file order to match the snapshot.
const QString kAllRows = QStringLiteral("SELECT * FROM dbo.abanking ORDER BY ctid");

// csv as a backup file: followed by its check line, the row count and the SHA-256 of csv.
QByteArray Checked(const QByteArray& csv, int rows) {
    // For csv "a\r\n" and rows 1 this yields "a\r\n#abanking-update backup: 1 rows, sha256 "
    // followed by 64 hex digits and "\r\n".
    return csv + "#abanking-update backup: " + QByteArray::number(rows) + " rows, sha256 " +
           QCryptographicHash::hash(csv, QCryptographicHash::Sha256).toHex() + "\r\n";
}

// The CSV text of a backup file: everything before its check line.
QByteArray CsvOf(const QByteArray& backup) {
    // The last occurrence of the marker is taken, so the same text earlier inside a quoted value
    // does not cut the CSV short.
    return backup.left(backup.lastIndexOf("#abanking-update backup: "));
}

// Each row tests other hazards: quotes and commas, empty text beside NULL and a leap-day time; a
// row of all NULLs; an empty code, padded blanks, CR LF inside text and the range ends of integer
// and real; large decimals and milliseconds.
void FillCompany() {
    testsupport::runSql(kDatabase, R"(DELETE FROM dbo.abanking;
INSERT INTO dbo.abanking VALUES
 ('0040037', '臺灣測試銀行營業部', 'O''Neil, "Ltd"', '', NULL, 7, 12.3400, '2024-02-29 23:59:58.007', 0.1, true, 0.1),
 (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 ('', '  blanks  ', E'two\r\nlines', 'x', 'y', -2147483648, -0.0001, '1900-01-01 00:00:00', 1e300, false, 3.4e38),
 ('0040058', '第一', 'First', '臺北市', '02', 0, 99999999.9999, '2026-12-13 04:05:06.999', -2.5, true, -1.5);
)");
}

class CompanyBackupTest : public testing::Test {
  protected:
    // The database and its columns are made once for all tests; only the rows are reset per test.
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase, kColumns); }
    void SetUp() override {
        FillCompany();
        // The snapshot is taken after the refill, so each test compares against the same four rows
        // whatever earlier tests left behind.
        before_ = queryRows(kDatabase, kAllRows);
        connection_ = commontest::OpenConnection(kDatabase);
    }

    // Backs the company's table up into the test's folder and returns the file.
    QString BackUp() {
        QString file = folder_.filePath(kDatabase + ".csv");
        // The count returned is the number of rows written, four from FillCompany; EXPECT rather
        // than ASSERT still hands back the path on a mismatch.
        EXPECT_EQ(bankdir::BackUpCompanyTable(*connection_, kTable, file), 4);
        return file;
    }

    // Removed with the fixture, so each test starts in an empty folder, which the check that no
    // file is left depends on.
    QTemporaryDir folder_;
    testsupport::CsvTable before_;
    db::ConnectionPtr connection_;
};

TEST_F(CompanyBackupTest, TheBackupHoldsEveryColumnOfEveryRowAsTheServerHasIt) {
    const QString file = BackUp();
    db::RowSet expected =
        connection_->session().query("select * from " + kDatabase + ".dbo.abanking", {}, 30);
    // Single precision (real) comes back as the double that holds it exactly.
    for (db::Row& row : expected.rows)
        for (db::Value& value : row)
            if (value.single() != nullptr) value = static_cast<double>(*value.single());
    // The file read back must equal the server's own result once real values are widened to
    // double.
    const db::RowSet backup = bankdir::ReadCompanyBackup(file);
    EXPECT_EQ(backup.columns, expected.columns);
    EXPECT_EQ(backup.columns.size(), 11);
    EXPECT_EQ(backup.rows, expected.rows);

    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = text.readAll().split('\n');
    // Names come lower-case and quoted, and lines end in CR LF, so splitting on '\n' leaves a
    // trailing '\r'.
    EXPECT_EQ(lines[0],
              "\"ba_no\",\"ba_name\",\"at_ename\",\"at_dcr\",\"at_doc\",\"at_count\","
              "\"at_rate\",\"at_since\",\"at_score\",\"at_open\",\"at_small\"\r");
    // Empty text is written as "" and NULL as nothing, numeric as quoted text without trailing
    // zeros (12.3400 as "12.34"), and the real 0.1 as the double that holds it.
    EXPECT_EQ(lines[1],
              "\"0040037\",\"臺灣測試銀行營業部\",\"O'Neil, \"\"Ltd\"\"\",\"\",,7,"
              "\"12.34\",2024-02-29T23:59:58.007,0.1,true,0.10000000149011612\r");
    // An all-NULL row is ten bare commas, which keeps it apart from a row of empty texts.
    EXPECT_EQ(lines[2], ",,,,,,,,,,\r");
}

TEST_F(CompanyBackupTest, ARestoreBringsBackExactlyTheRowsOfTheBackup) {
    const QString file = BackUp();
    // One of four rows is deleted and three added, so the table holds 4 − 1 + 3 = 6 rows before
    // the restore and the backup's 4 after.
    testsupport::runSql(kDatabase,
                        "DELETE FROM dbo.abanking WHERE ba_no = '0040037';"
                        "INSERT INTO dbo.abanking (ba_no) VALUES ('1'), ('2'), ('3');");

    const bankdir::RestoreCounts counts =
        bankdir::RestoreCompanyTable(*connection_, kDatabase, file);

    EXPECT_EQ(counts.rowsBefore, 6);
    EXPECT_EQ(counts.rowsAfter, 4);
    EXPECT_EQ(queryRows(kDatabase, kAllRows), before_);
}

TEST_F(CompanyBackupTest, AColumnOrderOtherThanTheTablesIsRestoredByName) {
    const QString file = folder_.filePath("reordered.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Names in another case and order must still be matched to their columns, one by one.
    out.write(
        Checked("\"AT_SCORE\",\"at_since\",\"AT_RATE\",\"AT_COUNT\",\"AT_DOC\",\"AT_DCR\","
                "\"AT_ENAME\",\"BA_NAME\",\"BA_NO\",\"at_small\",\"at_open\"\r\n"
                "1.5,2024-01-02T03:04:05.000,\"1.25\",3,,\"\",\"e\",\"n\",\"9\",2.5,false\r\n",
                1));
    out.close();
    bankdir::RestoreCompanyTable(*connection_, kDatabase, file);
    // Read back in table order: numeric(12,4) shows 1.2500, the boolean shows f, the quoted empty
    // AT_DCR stays empty text and the bare empty AT_DOC becomes NULL.
    EXPECT_EQ(queryRows(kDatabase, kAllRows),
              (testsupport::CsvTable{{"9", "n", "e", "", std::nullopt, "3", "1.2500",
                                      "2024-01-02 03:04:05", "1.5", "f", "2.5"}}));
}

TEST_F(CompanyBackupTest, ABackupThatCannotBeUsedChangesNothing) {
    const QString good = BackUp();
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray content = goodFile.readAll();
    // The header is the first line together with its '\n', reused to build a row that is not
    // UTF-8.
    const QByteArray header = content.left(content.indexOf('\n') + 1);
    const struct {
        const char* name;
        QByteArray text;  // empty: no file at all
        QString setUp;    // SQL run on the company first
        const char* message;
    } cases[] = {
        {"missing file", {}, {}, "Cannot read the backup file"},
        {"cut short", content.left(content.size() - 5), {}, "is damaged: its check line"},
        {"not UTF-8",
         Checked(header + "\"\xff\",,,,,,,,,,\r\n", 1),
         {},
         "is damaged: it is not UTF-8 text"},
        {"a column the table lacks",
         Checked("\"ba_no\",\"ba_extra\"\r\n\"1\",\"2\"\r\n", 1),
         {},
         "no longer match the table QWKO50HIST01.dbo.abanking: the table has no column "
         "\"ba_extra\""},
        {"a column the backup lacks", content, "ALTER TABLE dbo.abanking ADD at_new integer;",
         "the backup has no column at_new"},
        {"a column named twice",
         Checked("\"ba_no\",\"BA_NO\"\r\n\"1\",\"2\"\r\n", 1),
         {},
         "is named twice"},
        {"a name that is no plain name",
         Checked("\"ba_no; drop table x\"\r\n\"1\"\r\n", 1),
         {},
         "the table has no column"},
        // Rows are deleted and some written before the server refuses a value: rolled back.
        {"a value too long for its column",
         Checked(CsvOf(content) + "\"01234567890123\",,,,,,,,,,\r\n", 5),
         {},
         "value too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillCompany();
        // A column added by an earlier case is dropped first, so each case starts from kColumns.
        testsupport::runSql(kDatabase, "ALTER TABLE dbo.abanking DROP COLUMN IF EXISTS at_new;");
        if (!c.setUp.isEmpty()) testsupport::runSql(kDatabase, c.setUp);
        // The expected rows are taken after the case's SQL, so only what the restore does can make
        // them differ.
        const QString expected = testsupport::writeCsv(queryRows(kDatabase, kAllRows));
        const QString file = folder_.filePath(kDatabase + ".csv");
        // An earlier case's file is removed, so the missing-file case really finds none.
        QFile::remove(file);
        if (!c.text.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.text);
        }
        try {
            bankdir::RestoreCompanyTable(*connection_, kDatabase, file);
            // ADD_FAILURE rather than FAIL lets the table still be compared when no error was
            // thrown.
            ADD_FAILURE() << "restored";
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.description().contains(QString::fromUtf8(c.message)))
                << error.description().toStdString();
        }
        EXPECT_EQ(testsupport::writeCsv(queryRows(kDatabase, kAllRows)), expected);
    }
    // The added column is dropped at the end as well, so later tests see only kColumns.
    testsupport::runSql(kDatabase, "ALTER TABLE dbo.abanking DROP COLUMN IF EXISTS at_new;");
}

TEST_F(CompanyBackupTest, ABackupThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    const QString file = folder_.filePath(kDatabase + ".csv");
    // A folder with the backup's name makes writing the file fail.
    ASSERT_TRUE(QDir(folder_.path()).mkdir(kDatabase + ".csv"));
    try {
        bankdir::BackUpCompanyTable(*connection_, kTable, file);
        FAIL() << "no error";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), "Cannot write the file " + file + ": File exists");
    }
    // Only the folder remains: the failed backup leaves no file of its own.
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty());
    // A database name holding a semicolon is refused with db::Error as well.
    EXPECT_THROW(bankdir::RestoreCompanyTable(*connection_, "QWKO50HIST01;drop", file), db::Error);
}

// SQL Server's nvarchar keeps any UTF-16 code units, a lone surrogate too, which UTF-8 cannot
// carry: such a backup would restore other text, so it is refused and removed before any row
// is deleted.
TEST(CompanyBackupReadBack, ABackupThatDoesNotReadBackAsWrittenIsRefusedAndLeavesNoFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath(kDatabase + ".csv");
    db::RowSet rows;
    rows.columns = {"ba_no", "ba_name"};
    // QChar(0xD800) alone is an unpaired high surrogate, so the second row cannot survive the trip
    // through UTF-8.
    rows.rows = {{"0040037", "first"}, {"0040058", QString(QChar(0xD800)) + "lone"}};
    try {
        bankdir::WriteCompanyBackup(rows, kTable, file);
        ADD_FAILURE() << "written";
    } catch (const db::Error& error) {
        // The message counts rows from 1 and names the column whose text came back different.
        EXPECT_EQ(error.description(),
                  "The rows of " + kTable + " cannot be backed up: the backup file " + file +
                      " does not read back as written (row 2, column ba_name)");
    }
    // The file that failed the read-back was removed, so the folder is empty.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

}  // namespace
}  // namespace historytest
