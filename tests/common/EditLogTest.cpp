/*
 * Exercises clsEditLog::WriteLog against a real editlog table in a test company database. The
 * database is created once per suite, and SetUp recreates the table before every test, so each
 * test starts with no rows. StoredRows reads back what was written, and Filled builds a log with
 * every field set. Each test attaches a closed, open, missing or refused connection. It then
 * checks the stored row, the value WriteLog returns or the db::Error it throws, and whether the
 * connection is still usable afterwards.
 */
#include <gtest/gtest.h>

#include "CommonDatabase.h"
#include "QStringPrinting.h"
#include "common/clsEditLog.h"
#include "db/Error.h"

namespace {

using testsupport::CsvRow;

const QString kDatabase = QStringLiteral("QWTESTCOMMONLOG");

class EditLog : public testing::Test {
  protected:
    // Creating the database once per suite is enough because SetUp drops and recreates editlog
    // before each test. That makes row counts such as size() == 2 depend only on the current test.
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override {
        // The column widths matter to the tests: ptloginactmeno is varchar(60), so the
        // 61-character memo in the refused-row test is rejected by the server.
        testsupport::runSql(kDatabase,
                            "DROP TABLE IF EXISTS editlog; CREATE TABLE editlog (ptlogin "
                            "varchar(20), ptloginname varchar(40), ptlogindatetime varchar(30), "
                            "ptloginact varchar(40), ptloginactmeno varchar(60), ptsoftkind "
                            "varchar(10));");
    }

    // The rows are ordered by ctid. In a freshly created table that only receives inserts, this
    // returns them in the order they were written, so rows[0] is the first WriteLog.
    static testsupport::CsvTable StoredRows() {
        return testsupport::queryRows(kDatabase,
                                      "SELECT ptlogin, ptloginname, ptlogindatetime, ptloginact, "
                                      "ptloginactmeno, ptsoftkind FROM editlog ORDER BY ctid");
    }

    static clsEditLog Filled(const QString& memo) {
        clsEditLog log;
        log.SetLogin("A01");
        // A non-ASCII name checks that text reaches the column unchanged.
        log.SetLoginName("王小明");
        // The expected row shows that the date-time is stored as the text "2026/01/05 14:03:09".
        log.SetLoginDateTime(QDateTime(QDate(2026, 1, 5), QTime(14, 3, 9)));
        log.SetLoginAct("Update");
        log.SetLoginActMemo(memo);
        log.SetSoftKind("KO");
        return log;
    }
};

TEST_F(EditLog, OpensAClosedConnectionWritesTheRowAndLeavesTheConnectionOpen) {
    // The apostrophes and the comma must be stored as given. They must neither break the insert
    // statement nor split the value when it is read back.
    clsEditLog log = Filled("O'Neil's bank, 'quoted'");
    log.SetCnnAdo(commontest::ClosedConnection(kDatabase));

    EXPECT_TRUE(log.WriteLog());
    // WriteLog opens the closed connection itself and leaves it open for later writes.
    EXPECT_EQ(log.CnnAdo()->State(), db::adStateOpen);
    log.SetLoginAct("Delete");
    EXPECT_TRUE(log.WriteLog());  // one object writes any number of entries

    const auto rows = StoredRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CsvRow{"A01", "王小明", "2026/01/05 14:03:09", "Update",
                               "O'Neil's bank, 'quoted'", "KO"}));
    EXPECT_EQ(rows[1][3], "Delete");
}

TEST_F(EditLog, ValuesGoInLiterallyAndUnsetValuesAsEmptyTextAndTheZeroDateTime) {
    clsEditLog log;
    // Text that looks like a field placeholder must be stored literally, not replaced with another
    // field's value.
    log.SetLogin("x[@ptloginname]y");
    log.SetCnnAdo(commontest::OpenConnection(kDatabase));
    ASSERT_TRUE(log.WriteLog());
    const auto rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    // With nothing but the login set, the other text columns hold empty text and the date-time
    // falls back to 1899/12/30 00:00:00.
    EXPECT_EQ(rows[0], (CsvRow{"x[@ptloginname]y", "", "1899/12/30 00:00:00", "", "", ""}));
}

TEST_F(EditLog, ARefusedRowRollsBackAndGivesFalseAndTheConnectionWritesOnAfterwards) {
    // 61 characters, one more than the varchar(60) memo column allows.
    clsEditLog log = Filled(QString(61, 'm'));  // longer than the memo column
    log.SetCnnAdo(commontest::OpenConnection(kDatabase));
    // A row the server refuses makes WriteLog return false instead of throwing, and the empty
    // table shows that nothing of it was kept.
    EXPECT_FALSE(log.WriteLog());
    EXPECT_TRUE(StoredRows().empty());

    log.SetLoginActMemo("short");
    // The same object and connection write normally after the refused row.
    EXPECT_TRUE(log.WriteLog());
    EXPECT_EQ(StoredRows().size(), 1u);
}

TEST_F(EditLog, WithoutAUsableConnectionTheFailureGoesToTheCaller) {
    const struct {
        const char* what;
        db::ConnectionPtr connection;
    } cases[] = {
        {"no connection", nullptr},
        {"login refused",
         [] {
             // This connection string carries a wrong password and is never opened here.
             // WriteLog's own attempt to open it is what fails.
             auto connection = std::make_shared<db::Connection>();
             connection->SetConnectionString(
                 testsupport::connectionString(commontest::kLogin, "wrong", kDatabase));
             return connection;
         }()},
    };
    for (const auto& c : cases) {
        clsEditLog log = Filled("memo");
        log.SetCnnAdo(c.connection);
        // Unlike a refused row, a missing or unopenable connection surfaces as a thrown db::Error
        // rather than a false return.
        EXPECT_THROW((void)log.WriteLog(), db::Error) << c.what;
    }
    EXPECT_TRUE(StoredRows().empty());
}

}  // namespace
