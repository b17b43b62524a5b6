#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/TestServer.h"

namespace {

const QString kDatabase = QStringLiteral("QWKO50DBWRITE");
const QStringList kColumns = {"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"};

// Rows whose texts would break a statement built by pasting: quotes, backslashes, percent
// signs, question marks, Chinese, blanks at both ends, empty text and null.
std::vector<db::Row> awkwardRows() {
    return {
        {"0040037", "臺灣測試銀行營業部", "O'Neil Bank Business Dept.", "臺北市中正區",
         "02-3287-0074"},
        {"1941267", "  東海測試銀行樹林分行  ", R"(C:\path\ and \\ "quoted")", "", db::Value()},
        {"0000001", "?", "50% off; DROP TABLE x; --", "'); --", "?::text"},
        {db::Value(), db::Value(), db::Value(), db::Value(), db::Value()},
    };
}

testsupport::CsvTable expectedTable(const std::vector<db::Row>& rows) {
    testsupport::CsvTable table;
    for (const db::Row& row : rows) {
        testsupport::CsvRow line;
        for (const db::Value& value : row)
            line.push_back(value.isNull() ? std::nullopt : std::optional<QString>(value.toText()));
        table.push_back(line);
    }
    return table;
}

// The company table emptied before each test, and a client-side connection open on it.
class CompanyTableTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override {
        testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;");
        connection_ = std::make_shared<db::Connection>();
        connection_->SetCommandTimeout(0);
        connection_->SetCursorLocation(db::adUseClient);
        connection_->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", kDatabase));
    }

    db::ConnectionPtr connection_;
};

class RecordsetWrite : public CompanyTableTest, public testing::WithParamInterface<int> {
  protected:
    void write(const std::vector<db::Row>& rows, int lockType) {
        db::Recordset rs;
        rs.Open(" select *  from " + kDatabase + ".dbo.abanking", connection_, db::adOpenDynamic,
                lockType);
        for (const db::Row& row : rows) {
            rs.AddNew();
            for (qsizetype c = 0; c < kColumns.size(); ++c)
                rs.SetField(kColumns[c], row[static_cast<std::size_t>(c)]);
            rs.Update();
        }
        EXPECT_EQ(rs.RecordCount(), static_cast<long>(rows.size()));
        if (lockType == db::adLockBatchOptimistic) {
            // Nothing reaches the server before the batch is written.
            EXPECT_TRUE(testsupport::abankingRows(kDatabase).empty());
            rs.UpdateBatch();
        }
        rs.Close();
    }
};

TEST_P(RecordsetWrite, AddedRowsRoundTripUnchangedBecauseTheyAreBound) {
    write(awkwardRows(), GetParam());
    EXPECT_EQ(testsupport::abankingRows(kDatabase), expectedTable(awkwardRows()));
}

TEST_P(RecordsetWrite, ManyRowsArriveInOrder) {
    std::vector<db::Row> rows;
    for (int i = 0; i < 4500; ++i)
        rows.push_back(
            {QString::number(i), QStringLiteral("分行%1").arg(i), db::Value(), "x", "y"});
    write(rows, GetParam());
    EXPECT_EQ(testsupport::abankingRows(kDatabase), expectedTable(rows));
}

TEST_P(RecordsetWrite, ARefusedRowFailsAndTheTransactionTakesNothing) {
    connection_->BeginTrans();
    std::vector<db::Row> rows = awkwardRows();
    rows.push_back({"12345678901", "too long for its column", "", "", ""});
    EXPECT_THROW(write(rows, GetParam()), db::Error);
    connection_->RollbackTrans();
    EXPECT_TRUE(testsupport::abankingRows(kDatabase).empty());
}

std::string lockTypeName(const testing::TestParamInfo<int>& param) {
    return param.param == db::adLockOptimistic ? "RowByRow" : "Batch";
}

INSTANTIATE_TEST_SUITE_P(LockTypes, RecordsetWrite,
                         testing::Values(db::adLockOptimistic, db::adLockBatchOptimistic),
                         lockTypeName);

TEST(RecordsetRules, ReadOnlyRowsetsAndUnknownColumnsRefuseChanges) {
    testsupport::createCompanyDatabase("QWKO50DBRULES");
    auto connection = std::make_shared<db::Connection>();
    connection->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", "QWKO50DBRULES"));
    db::Recordset readOnly;
    readOnly.Open("select * from abanking", connection, db::adOpenKeyset, db::adLockReadOnly);
    EXPECT_THROW(readOnly.AddNew(), db::Error);

    db::Recordset rs;
    rs.Open("select * from abanking", connection, db::adOpenDynamic, db::adLockOptimistic);
    rs.AddNew();
    EXPECT_THROW(rs.SetField("NO_SUCH_COLUMN", "x"), db::Error);
    rs.SetField("ba_no", "1");
    rs.Update();
    EXPECT_EQ(rs.Field("BA_NO").toText(), "1");  // the added row is the current row
    rs.DetachConnection();
    rs.AddNew();
    rs.SetField("BA_NO", "2");
    EXPECT_THROW(rs.Update(), db::Error);
}

TEST(RecordsetRules, TableOfSelectNamesTheTableWritten) {
    EXPECT_EQ(db::Recordset::tableOfSelect(" select *  from QWKO500001.dbo.abanking"),
              "QWKO500001.dbo.abanking");
    EXPECT_EQ(db::Recordset::tableOfSelect("Select CP_KEYID,CP_KIND FROM PCOMPANY"), "PCOMPANY");
    EXPECT_EQ(db::Recordset::tableOfSelect("select * from abanking where x=1"), "abanking");
    EXPECT_EQ(db::Recordset::tableOfSelect("update x set y=1"), "");
}

// Inserts of rows that hold text alone, which are bound once per statement into buffers that
// each block of rows refills.
class TextInsert : public CompanyTableTest {
  protected:
    // The columns as the table names them: an insert quotes them.
    const QStringList kColumnsAsNamed = {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};

    // Inserts rows; returns the row counts told after each statement.
    std::vector<std::size_t> insert(const std::vector<db::Row>& rows) {
        std::vector<std::size_t> told;
        connection_->session().insert(
            kDatabase + ".dbo.abanking", kColumnsAsNamed, rows, 30, db::IdentityValues::FromServer,
            [&told](std::size_t rowsSoFar) { told.push_back(rowsSoFar); });
        return told;
    }
};

// Rows of every length a column takes, the longest of a column in a later block than the first,
// arrive as they were sent and in order, however many statements they take.
std::vector<db::Row> VariedRows(int count) {
    const QStringList awkward = {"",  "O'Neil \"quoted\"", R"(C:\path\)", "  blanks  ", "𠀀𠀁 漢字",
                                 "?", "50% off; --"};
    std::vector<db::Row> rows;
    for (int i = 0; i < count; ++i) {
        const QString name = i == count - 2 ? QString(60, QChar(u'長')) : awkward[i % 7];
        rows.push_back({QString::number(i), name, awkward[(i + 3) % 7],
                        i == 450 ? QString(60, u'x') : QString(), QString::number(i * 7)});
    }
    return rows;
}

TEST_F(TextInsert, RowsOfSeveralStatementsArriveAsSentAndInOrder) {
    const std::vector<db::Row> rows = VariedRows(1001);
    EXPECT_EQ(insert(rows), (std::vector<std::size_t>{400, 800, 1001}));
    EXPECT_EQ(testsupport::abankingRows(kDatabase), expectedTable(rows));
}

// A value the server refuses in a later block fails the insert with the server's reason; the
// session's statements then take new rows as before.
TEST_F(TextInsert, ARefusedValueTellsTheServersReasonAndTheSessionInsertsAgain) {
    std::vector<db::Row> rows = VariedRows(900);
    rows[650][0] = QStringLiteral("12345678901");  // longer than the code column
    connection_->BeginTrans();
    try {
        insert(rows);
        ADD_FAILURE() << "inserted";
    } catch (const db::Error& refused) {
        EXPECT_TRUE(refused.description().contains("value too long"))
            << refused.description().toStdString();
    }
    connection_->RollbackTrans();
    EXPECT_TRUE(testsupport::abankingRows(kDatabase).empty());

    const std::vector<db::Row> again = VariedRows(805);
    insert(again);
    EXPECT_EQ(testsupport::abankingRows(kDatabase), expectedTable(again));
}

}  // namespace
