// Tables of every kind that a company may have: a backup restores exactly, whatever the column
// types and names.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "common/CommonDatabase.h"
#include "db/Error.h"
#include "history/BackupCsv.h"
#include "history/BackupFile.h"
#include "history/TableBackup.h"
#include "support/TestServer.h"
#include "update/RestoreCompany.h"

namespace restoretest {
namespace {

using testsupport::queryRows;

const QString kDatabase = QStringLiteral("QWKO50HIST02");
const QString kTable = QStringLiteral("QWKO50HIST02.dbo.abanking");
// An identity column that takes no value of its own, a generated one, bytes, microseconds, and
// names that stand in a statement only quoted.
const QString kColumns = QStringLiteral(
    "AT_ID integer GENERATED ALWAYS AS IDENTITY, \"order\" varchar(10), "
    "\"Mixed Case\" varchar(20), BA_NO varchar(10), AT_BYTES bytea, AT_MICRO timestamp(6), "
    "AT_LENGTH integer GENERATED ALWAYS AS (length(BA_NO)) STORED");
const QString kAllRows = QStringLiteral("SELECT * FROM dbo.abanking ORDER BY at_id");

TEST(RestoreExact, EveryKindOfColumnComesBackAsItWas) {
    testsupport::createCompanyDatabase(kDatabase, kColumns);
    testsupport::runSql(kDatabase, R"(
INSERT INTO dbo.abanking ("order", "Mixed Case", ba_no, at_bytes, at_micro) VALUES
 ('1', 'a', '0040037', '\x00ff10'::bytea, '2026-12-13 04:05:06.123456'),
 ('2', NULL, NULL, NULL, NULL),
 ('3', 'c', '0040058', ''::bytea, '1900-01-01 00:00:00.000001');
DELETE FROM dbo.abanking WHERE "order" = '1';
INSERT INTO dbo.abanking ("order", ba_no, at_bytes) VALUES ('4', '9', decode(repeat('41', 9000), 'hex'));
)");
    const auto before = queryRows(kDatabase, kAllRows);
    const auto connection = commontest::OpenConnection(kDatabase);
    QTemporaryDir folder;
    const QString file = folder.filePath(kDatabase + ".csv");
    ASSERT_EQ(bankdir::BackUpCompanyTable(*connection, kTable, file), 3);

    testsupport::runSql(kDatabase, R"(DELETE FROM dbo.abanking;
INSERT INTO dbo.abanking ("order") VALUES ('x'), ('y');)");
    const bankdir::RestoreCounts counts =
        bankdir::RestoreCompanyTable(*connection, kDatabase, file);

    EXPECT_EQ(counts.rowsBefore, 2);
    EXPECT_EQ(counts.rowsAfter, 3);
    EXPECT_EQ(queryRows(kDatabase, kAllRows), before);
}

// The backup's own forms of bytes and of date-times finer than a millisecond read back as the
// same values.
TEST(RestoreExact, BytesAndNanosecondsReadBackFromTheBackupForm) {
    db::RowSet table;
    table.columns = {"at_bytes", "at_moment"};
    table.rows = {{db::Value(QByteArray("\x00\xff\x10", 3)),
                   db::Value(QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6, 123)), 456700)},
                  {db::Value(QByteArray()), db::Value(QDateTime(QDate(1900, 1, 1), QTime(0, 0)))}};
    const QByteArray text = bankdir::WriteBackupCsv(table);
    EXPECT_TRUE(text.contains("0x00ff10,2026-12-13T04:05:06.123456700\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("0x,1900-01-01T00:00:00.000\r\n")) << text.toStdString();
    EXPECT_EQ(bankdir::ReadBackupCsv(text).rows, table.rows);
}

// A column narrowed since the backup cannot hold its values exactly: the restore fails that
// company, naming the column and the values, and leaves its rows as they were. (Text into a
// whole-number column, which SQL Server converts, the test server refuses itself: see
// StoredValuesTest.)
TEST(RestoreExact, AColumnThatWouldChangeAValueFailsTheRestore) {
    const QString database = QStringLiteral("QWKO50HIST04");
    const QString table = database + ".dbo.abanking";
    testsupport::createCompanyDatabase(
        database,
        "BA_NO varchar(10), AT_RATE numeric(18,4), AT_MICRO timestamp(6), "
        "AT_SCORE double precision, AT_CODE varchar(10), AT_NAME varchar(20)");
    testsupport::runSql(database, R"(INSERT INTO dbo.abanking VALUES
 ('0040037', 0.1429, '2026-12-13 04:05:06.123456', 0.1, '0000001', 'Taipei'),
 ('0040058', 2, '2026-12-13 04:05:06', 2.5, '2', 'Tainan');)");
    const auto connection = commontest::OpenConnection(database);
    QTemporaryDir folder;
    const QString file = folder.filePath(database + ".csv");
    ASSERT_EQ(bankdir::BackUpCompanyTable(*connection, table, file), 2);

    const struct {
        const char* narrowed;  // the column's type now
        const char* restored;  // and back as it was
        const char* named;     // in the failure
    } cases[] = {
        {"at_rate TYPE numeric(18,2)", "at_rate TYPE numeric(18,4)",
         "at_rate: wrote \"0.1429\", read \"0.14\""},
        {"at_micro TYPE timestamp(3)", "at_micro TYPE timestamp(6)", "at_micro: wrote"},
        {"at_score TYPE real", "at_score TYPE double precision", "at_score: wrote \"0.1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.narrowed);
        testsupport::runSql(database, QStringLiteral("DELETE FROM dbo.abanking; ALTER TABLE "
                                                     "dbo.abanking ALTER COLUMN %1; INSERT INTO "
                                                     "dbo.abanking (ba_no) VALUES ('9990001');")
                                          .arg(c.narrowed));
        const auto before = queryRows(database, "SELECT * FROM dbo.abanking");
        try {
            bankdir::RestoreCompanyTable(*connection, database, file);
            ADD_FAILURE() << "restored";
        } catch (const db::Error& failure) {
            EXPECT_TRUE(failure.description().contains(QString::fromUtf8(c.named)))
                << failure.description().toStdString();
            EXPECT_TRUE(failure.description().endsWith("nothing was changed."));
        }
        EXPECT_EQ(queryRows(database, "SELECT * FROM dbo.abanking"), before);
        testsupport::runSql(
            database, QStringLiteral("ALTER TABLE dbo.abanking ALTER COLUMN %1").arg(c.restored));
    }
}

// A backup of this version whose bytes column holds text, as if the column was text once.
db::RowSet TextInBinaryColumn() {
    db::RowSet table;
    table.columns = {"BA_NO", "AT_BYTES"};
    table.rows = {{"1", "00FF10"}};
    return table;
}

// An earlier version backed bytes up as their hex text: under --force that text is decoded, and
// text is never written into a binary column as its characters.
TEST(RestoreExact, TextIsNeverWrittenIntoABinaryColumn) {
    const QString database = QStringLiteral("QWKO50HIST03");
    testsupport::createCompanyDatabase(database, "BA_NO varchar(10), AT_BYTES bytea");
    const auto connection = commontest::OpenConnection(database);
    const QString allRows =
        QStringLiteral("SELECT ba_no, at_bytes FROM dbo.abanking ORDER BY ba_no");
    QTemporaryDir folder;
    const QString file = folder.filePath(database + ".csv");
    const QByteArray header = "\"BA_NO\",\"AT_BYTES\"\r\n";
    const struct {
        const char* name;
        QByteArray text;
        bankdir::UncheckedBackups unchecked;
        std::optional<testsupport::CsvTable> restored;  // nothing: refused
    } cases[] = {
        {"an earlier version's hex text", header + "\"1\",\"00FF10\"\r\n\"2\",\"\"\r\n\"3\",\r\n",
         bankdir::UncheckedBackups::Accept,
         testsupport::CsvTable{{"1", "\\x00ff10"}, {"2", "\\x"}, {"3", std::nullopt}}},
        {"text that is no hex", header + "\"1\",\"00FF1\"\r\n", bankdir::UncheckedBackups::Accept,
         std::nullopt},
        {"hex text in a checked file",
         bankdir::BackupFileBytes(TextInBinaryColumn(), {{}, database}),
         bankdir::UncheckedBackups::Refuse, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::runSql(database,
                            "DELETE FROM dbo.abanking; INSERT INTO dbo.abanking "
                            "VALUES ('0', '\\x41'::bytea);");
        const auto before = queryRows(database, allRows);
        QFile::remove(file);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.text);
        out.close();
        try {
            bankdir::RestoreCompanyTable(*connection, database, file, {}, c.unchecked);
            EXPECT_TRUE(c.restored) << "restored";
        } catch (const db::Error& error) {
            EXPECT_FALSE(c.restored) << error.description().toStdString();
            EXPECT_TRUE(error.description().contains("holds text for the binary column at_bytes"))
                << error.description().toStdString();
        }
        EXPECT_EQ(queryRows(database, allRows), c.restored ? *c.restored : before);
    }
}

}  // namespace
}  // namespace restoretest
