/*
 * Runs db::Connection and db::Recordset against a live test server. The suite's database is
 * created once, and dbo.abanking is emptied before every test. open() applies the command timeout,
 * connection text and client cursor before Open. openFailure turns a failed open into its error
 * description. The tests cover logins, error texts with the password hidden, exact reads of
 * values, bound parameters, block fetches, transactions, timeouts and refusals on closed or
 * unknown connections.
 */
#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Costs.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/TestServer.h"

namespace {

using testsupport::connectionString;

const QString kDatabase = QStringLiteral("QWKO50DBTEST");
const QString kLogin = QStringLiteral("KOSQW");
const QString kPassword = QStringLiteral("wqo1993RDBmost");

class OdbcConnection : public testing::Test {
  protected:
    // SetUpTestSuite runs once before the suite's first test. SetUp deletes every abanking row
    // before each test, so no test depends on what an earlier one left behind.
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override { testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;"); }

    // All settings are made before Open, and the returned shared pointer is what Recordset::Open
    // takes. A command timeout of 0 is set here, and tests that need a bound change it after
    // opening.
    static db::ConnectionPtr open(const QString& text = connectionString(kLogin, kPassword,
                                                                         kDatabase)) {
        auto connection = std::make_shared<db::Connection>();
        connection->SetCommandTimeout(0);
        connection->SetConnectionString(text);
        connection->SetCursorLocation(db::adUseClient);
        connection->Open({}, {}, {}, -1);
        return connection;
    }

    // Returns the description of the db::Error thrown while opening, or empty text when opening
    // succeeds. In that case the opened connection is dropped at once. Any other exception type
    // passes through.
    static QString openFailure(const QString& text) {
        try {
            open(text);
        } catch (const db::Error& error) {
            return error.description();
        }
        return {};
    }
};

// Blanks after ';' and before a key, as in "; Pwd", must not stop the connection from opening. The
// column named in lower case is read by the upper-case name "WHO", and Close moves State from
// adStateOpen to adStateClosed.
TEST_F(OdbcConnection, OpensWithBlanksBeforeKeysAndSeesTheLogin) {
    auto connection = open("Driver={SQL Server};Server=" + testsupport::serverHost() +
                           ";Uid=KOSQW; Pwd=" + kPassword + "; Database=" + kDatabase);
    EXPECT_EQ(connection->State(), db::adStateOpen);
    db::Recordset rs;
    rs.Open("select current_user as who", connection, db::adOpenDynamic, db::adLockOptimistic);
    EXPECT_EQ(rs.Field("WHO").toText(), "KOSQW");
    connection->Close();
    EXPECT_EQ(connection->State(), db::adStateClosed);
}

// Each failed open must carry the driver's own reason yet leave out the password and the "Pwd"
// key. In the third case quoteConnectionValue braces the value, so the server is asked for a
// database literally named "0001;Server=elsewhere". That open fails as a missing database instead
// of reaching another server.
TEST_F(OdbcConnection, RefusedLoginAndMissingDatabaseGiveTheDriversTextWithoutThePassword) {
    const QString refused = openFailure(connectionString(kLogin, "not-the-password", kDatabase));
    EXPECT_TRUE(refused.contains("authentication failed")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("not-the-password"));

    const QString missing = openFailure(connectionString(kLogin, kPassword, "QWKO50NOSUCHDB"));
    EXPECT_TRUE(missing.contains("no such database")) << missing.toStdString();
    EXPECT_FALSE(missing.contains(kPassword));
    EXPECT_FALSE(missing.contains("Pwd"));

    // A value cannot add a key of its own: the whole text names one (missing) database.
    const QString injected = openFailure(
        connectionString(kLogin, kPassword, db::quoteConnectionValue("0001;Server=elsewhere")));
    EXPECT_TRUE(injected.contains("no such database")) << injected.toStdString();
}

// The password is hidden only where it is a whole word of the driver's text. "onnect" sits inside
// "connection", so the text keeps its host and port whole and has no "****". "SASL" is a whole
// word, so it is replaced by "****".
TEST_F(OdbcConnection, HidingAPasswordLeavesTheRestOfTheDriversTextWhole) {
    // Part of an ordinary word of the driver's text: nothing to hide.
    const QString partOfAWord = openFailure(connectionString(kLogin, "onnect", kDatabase));
    EXPECT_TRUE(partOfAWord.contains("connection to server at \"" + testsupport::serverHost() +
                                     "\", port 5432 failed"))
        << partOfAWord.toStdString();
    EXPECT_FALSE(partOfAWord.contains("****")) << partOfAWord.toStdString();

    // A word of the text as a whole: the reader could take it for the password.
    const QString wholeWord = openFailure(connectionString(kLogin, "SASL", kDatabase));
    EXPECT_TRUE(wholeWord.contains("**** authentication failed")) << wholeWord.toStdString();
    EXPECT_FALSE(wholeWord.contains("SASL")) << wholeWord.toStdString();
}

// NULL and '' must stay apart: isNull for one, empty text for the other. The doubled quote in
// 'O''Neil' reads back as one quote, and columns are found by name in any case. After the second
// row, MoveNext reaches EndOfRows. A further MoveNext throws, and so does an unknown column, whose
// name appears in the error.
TEST_F(OdbcConnection, ReadsExactCountsNullsChineseAndLowerCaseColumnsByUpperCaseNames) {
    testsupport::runSql(kDatabase,
                        "INSERT INTO dbo.abanking VALUES ('0040037','臺灣測試銀行營業部',NULL,'',"
                        "'02-3287-0074'), ('0040058',NULL,'O''Neil','臺北市中正區',NULL);");
    auto connection = open();
    db::Recordset rs;
    rs.Open(" select *  from " + kDatabase + ".dbo.abanking order by ba_no", connection,
            db::adOpenDynamic, db::adLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveFirst();
    EXPECT_EQ(rs.Field("BA_NO").toText(), "0040037");
    EXPECT_EQ(rs.Field("BA_NAME").toText(), "臺灣測試銀行營業部");
    EXPECT_TRUE(rs.Field("AT_ENAME").isNull());
    EXPECT_FALSE(rs.Field("AT_DCR").isNull());
    EXPECT_EQ(rs.Field("at_dcr").toText(), "");
    rs.MoveNext();
    EXPECT_EQ(rs.Field("AT_ENAME").toText(), "O'Neil");
    rs.MoveNext();
    EXPECT_TRUE(rs.EndOfRows());
    EXPECT_THROW(rs.MoveNext(), db::Error);
    try {
        (void)rs.Field("AT_MISSING");
        FAIL() << "a missing column must fail";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.description().contains("AT_MISSING"));
    }
}

// Text is read as the driver returns it: a leading U+FFFE or U+FEFF is a character of the value,
// not a byte-order mark, also where a long value is read in several pieces.
TEST_F(OdbcConnection, ReadsTextExactlyAsStoredWhateverItsFirstCharacter) {
    // The U+FEFF follows 2047 characters, so where the value is read in pieces it can fall at the
    // start of a later piece. There it must still be returned as a character of the value.
    const QString atPieceBoundary = QString(2047, QLatin1Char('x')) + QChar(0xFEFF) + "tail";
    const struct {
        const char* code;
        QString stored;
    } cases[] = {
        {"1", QString(QChar(0xFFFE)) + "abc"},
        {"2", QString(QChar(0xFEFF)) + "abc"},
        {"3", QString(QChar(0xFEFF)) + QChar(0xFFFE) + "臺灣"},
        {"4", atPieceBoundary},
        {"5", QString(5000, QChar(0x81FA))},  // longer than a bounded parameter holds
    };
    // Codes "1" to "5" sort the rows back into the order of cases, so the loop can compare them
    // row by row.
    testsupport::runSql(kDatabase,
                        "DROP TABLE IF EXISTS dbo.texts; CREATE TABLE dbo.texts "
                        "(code varchar(1), stored text);");
    auto connection = open();
    // Each code and text is sent as a bound db::Value, so the stored text is exactly the QString
    // given.
    for (const auto& example : cases)
        connection->Execute("INSERT INTO dbo.texts VALUES (?, ?)",
                            {db::Value(example.code), db::Value(example.stored)});
    db::Recordset rs;
    rs.Open("select code, stored from dbo.texts order by code", connection, db::adOpenDynamic,
            db::adLockOptimistic);
    ASSERT_EQ(rs.RecordCount(), std::size(cases));
    rs.MoveFirst();
    for (const auto& example : cases) {
        EXPECT_EQ(rs.Field("STORED").toText(), example.stored) << "row " << example.code;
        rs.MoveNext();
    }
}

// Rows of text columns come in blocks; every value is whole and in its row, nulls included,
// also past a block's end and where a driver's guess of a column's size is too small.
TEST_F(OdbcConnection, ReadsRowsOfTextColumnsWholeWhateverTheirNumberAndLength) {
    const QString longName(300, QChar(0x81FA));  // 臺 × 300
    testsupport::runSql(kDatabase,
                        "DROP TABLE IF EXISTS dbo.blocks; CREATE TABLE dbo.blocks (n varchar(4), "
                        "name varchar, note char(3)); INSERT INTO dbo.blocks SELECT i::text, "
                        "'名' || i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'x' END FROM "
                        "generate_series(1, 600) AS i;");
    auto connection = open();
    // The first pass reads 600 short rows. The second pass first sets row 599's name to the
    // 300-character value, longer than the driver's guess of the column's size.
    for (const bool withLongValue : {false, true}) {
        if (withLongValue)
            connection->Execute("UPDATE dbo.blocks SET name = ? WHERE n = '599'", {longName});
        // The difference in RunCosts().fetches before and after the query counts the fetch calls
        // the query made.
        const long fetchesBefore = db::RunCosts().fetches;
        // n is text, so the query orders by n::int; ordered as text, "10" would come before "2"
        // and break the index i - 1.
        const db::RowSet rows = connection->session().query(
            "select n, name, note from dbo.blocks order by n::int", {}, 0);
        ASSERT_EQ(rows.rows.size(), 600u);
        // In blocks; the value longer than the driver's guess costs one reading value by value.
        EXPECT_EQ(db::RunCosts().fetches - fetchesBefore, withLongValue ? 3 + 601 : 4);
        for (int i = 1; i <= 600; ++i) {
            const db::Row& row = rows.rows[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(row[0].toText(), QString::number(i));
            EXPECT_EQ(row[1].toText(),
                      withLongValue && i == 599 ? longName : "名" + QString::number(i));
            // The note is NULL exactly where i % 7 == 0 (7, 14, …, 595), also across the ends of
            // blocks.
            EXPECT_EQ(row[2].isNull(), i % 7 == 0) << i;
        }
    }
}

// A delete that finds no rows is still success. Rolling back restores both inserted rows, and the
// committed delete of ba_no '1' leaves one. A statement on an unknown table throws db::Error.
TEST_F(OdbcConnection, ExecuteOfAnEmptyDeleteIsSuccessAndRollbackRestoresRows) {
    auto connection = open();
    connection->Execute(" Delete from " + kDatabase + ".dbo.abanking", -1);

    testsupport::runSql(kDatabase, "INSERT INTO dbo.abanking (ba_no) VALUES ('1'), ('2');");
    connection->BeginTrans();
    connection->Execute("Delete from " + kDatabase + ".dbo.abanking");
    connection->RollbackTrans();
    EXPECT_EQ(testsupport::abankingRows(kDatabase).size(), 2u);

    connection->BeginTrans();
    connection->Execute("Delete from dbo.abanking where ba_no = ?", {db::Value("1")});
    connection->CommitTrans();
    EXPECT_EQ(testsupport::abankingRows(kDatabase).size(), 1u);

    EXPECT_THROW(connection->Execute("Delete from no_such_table"), db::Error);
}

// Leaving the block drops the only shared pointer to the connection. The insert made inside its
// open transaction is not kept.
TEST_F(OdbcConnection, DroppingAnOpenConnectionClosesItAndAbandonsItsTransaction) {
    {
        auto connection = open();
        connection->BeginTrans();
        connection->Execute("INSERT INTO dbo.abanking (ba_no) VALUES ('9')");
    }
    EXPECT_TRUE(testsupport::abankingRows(kDatabase).empty());
}

// A commit that fails leaves the transaction's fate to the server: the connection is closed,
// never switched back to autocommit (which would commit what is still open).
TEST_F(OdbcConnection, AFailedCommitClosesTheConnectionAndKeepsNothing) {
    // A unique constraint that is INITIALLY DEFERRED accepts the duplicate 1 at insert and checks
    // it only at commit, so CommitTrans is the call that fails.
    testsupport::runSql(kDatabase,
                        "DROP TABLE IF EXISTS dbo.deferred; CREATE TABLE dbo.deferred (k int "
                        "UNIQUE DEFERRABLE INITIALLY DEFERRED);");
    auto connection = open();
    connection->BeginTrans();
    connection->Execute("INSERT INTO dbo.abanking (ba_no) VALUES ('1')");
    connection->Execute("INSERT INTO dbo.deferred VALUES (1), (1)");
    EXPECT_THROW(connection->CommitTrans(), db::Error);
    EXPECT_EQ(connection->State(), db::adStateClosed);
    // After the failed commit the connection refuses work, and even the first insert of the
    // transaction is gone.
    EXPECT_THROW(connection->Execute("INSERT INTO dbo.abanking (ba_no) VALUES ('2')"), db::Error);
    EXPECT_TRUE(testsupport::abankingRows(kDatabase).empty());
}

// With a one-second timeout, pg_sleep(5) overruns it, and Execute throws instead of waiting.
TEST_F(OdbcConnection, CommandTimeoutBoundsAStatement) {
    auto connection = open();
    connection->SetCommandTimeout(1);
    EXPECT_THROW(connection->Execute("select pg_sleep(5)"), db::Error);
}

// A Connection that was never opened is closed and refuses Execute and BeginTrans. Recordset::Open
// refuses it too.
TEST_F(OdbcConnection, ClosedConnectionRefusesWork) {
    db::Connection connection;
    EXPECT_EQ(connection.State(), db::adStateClosed);
    EXPECT_THROW(connection.Execute("select 1"), db::Error);
    EXPECT_THROW(connection.BeginTrans(), db::Error);
    auto unopened = std::make_shared<db::Connection>();
    db::Recordset rs;
    EXPECT_THROW(rs.Open("select 1", unopened, db::adOpenDynamic, db::adLockOptimistic), db::Error);
}

// A Provider key that names no driver fails the open with a readable reason.
TEST_F(OdbcConnection, UnknownProviderIsAClearError) {
    const QString text = openFailure("Provider=SQLOLEDB;Data Source=x");
    EXPECT_TRUE(text.contains("neither an ODBC driver")) << text.toStdString();
}

}  // namespace
