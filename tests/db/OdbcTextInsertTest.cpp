// Inserts of rows that hold text alone, which are bound once per statement into buffers that
// each block of rows refills.
#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Error.h"
#include "support/TestServer.h"

namespace {

const QString kDatabase = QStringLiteral("QWKO50DBTEXT");
const QString kTable = kDatabase + QStringLiteral(".dbo.abanking");
const QStringList kColumns = {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};

class TextInsert : public testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override {
        testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;");
        connection_ = std::make_shared<db::Connection>();
        connection_->SetCommandTimeout(0);
        connection_->SetCursorLocation(db::adUseClient);
        connection_->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", kDatabase));
    }

    // Inserts rows; returns the row counts told after each statement.
    std::vector<std::size_t> insert(const std::vector<db::Row>& rows) {
        std::vector<std::size_t> told;
        connection_->session().insert(
            kTable, kColumns, rows, 30, db::IdentityValues::FromServer,
            [&told](std::size_t rowsSoFar) { told.push_back(rowsSoFar); });
        return told;
    }

    db::ConnectionPtr connection_;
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

testsupport::CsvTable Expected(const std::vector<db::Row>& rows) {
    testsupport::CsvTable table;
    for (const db::Row& row : rows) {
        testsupport::CsvRow line;
        for (const db::Value& value : row) line.emplace_back(value.toText());
        table.push_back(line);
    }
    return table;
}

TEST_F(TextInsert, RowsOfSeveralStatementsArriveAsSentAndInOrder) {
    const std::vector<db::Row> rows = VariedRows(1001);
    EXPECT_EQ(insert(rows), (std::vector<std::size_t>{400, 800, 1001}));
    EXPECT_EQ(testsupport::abankingRows(kDatabase), Expected(rows));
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
    EXPECT_EQ(testsupport::abankingRows(kDatabase), Expected(again));
}

}  // namespace
