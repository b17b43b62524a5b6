/*
 * Reads one field from a table and checks that Value::toText gives the expected default text for
 * it. The table is in either an Access file or a database on the test server. Each TextCase names
 * a source, a table, a column and a row counted from 1; the parameterized test opens the source,
 * steps to that row and compares. The server table is made when a server source is first opened. A
 * second test writes a boolean and a single-precision number as parameters and reads both back as
 * text.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "db/Connection.h"
#include "db/Recordset.h"
#include "support/TestServer.h"

// Values of every kind the bank directory's sources hold, read from an Access file and from a
// database on the server, become the same text.
namespace {

const QString kServerDatabase = QStringLiteral("QWKO50DBVALUES");
constexpr const char* kServer = "server";

struct TextCase {
    const char* source;  // an Access fixture, or kServer
    const char* table;
    const char* column;
    int row;  // from 1
    const char* text;
};

// Server row 3 is the all-NULL row, so each of its values reads as empty text. Row 1 of
// AT_LONG_DECIMAL is stored with .50 and reads back as .5.
const TextCase kCases[] = {
    // Access: Single, Yes/No, Currency, Double, Date/Time, whole numbers.
    {"ABANKING_extra_columns.mdb", "abanking", "AT_RATE", 1, "1.1"},
    {"ABANKING_extra_columns.mdb", "abanking", "AT_RATE", 20, "20.1"},
    {"ABANKING_extra_columns.mdb", "abanking", "AT_OK", 1, "False"},
    {"ABANKING_extra_columns.mdb", "abanking", "AT_OK", 2, "True"},
    {"ABANKING_extra_columns.mdb", "abanking", "AT_FEE", 1, "12.5"},
    {"ABANKING_extra_columns.mdb", "abanking", "AT_FEE", 2, "25"},
    {"jet3_big5.mdb", "Table1", "H", 1, "0"},
    {"jet3_big5.mdb", "Table1", "H", 2, "3.5"},
    {"jet3_big5.mdb", "Table1", "I", 1, "False"},
    {"jet3_big5.mdb", "Table1", "I", 2, "True"},
    {"jet3_big5.mdb", "Table1", "F", 2, "444.555"},
    {"jet3_big5.mdb", "Table1", "G", 2, "1974/09/21"},
    {"jet3_big5.mdb", "Table1", "C", 2, "2"},
    {"jet3_big5.mdb", "Table1", "E", 2, "333333333"},
    // The server: real, bit (PostgreSQL's boolean), decimal, money, float.
    {kServer, "abanking", "AT_REAL", 1, "1.1"},
    {kServer, "abanking", "AT_REAL", 2, "0.05"},
    {kServer, "abanking", "AT_BIT", 1, "True"},
    {kServer, "abanking", "AT_BIT", 2, "False"},
    {kServer, "abanking", "AT_DECIMAL", 1, "12.5"},
    {kServer, "abanking", "AT_DECIMAL", 2, "0"},
    {kServer, "abanking", "AT_MONEY", 1, "12.5"},
    {kServer, "abanking", "AT_MONEY", 2, "3.5"},
    {kServer, "abanking", "AT_LONG_DECIMAL", 1, "123456789012345678901234.5"},
    {kServer, "abanking", "AT_FLOAT", 1, "0.1"},
    {kServer, "abanking", "AT_FLOAT", 2, "2.5"},
    {kServer, "abanking", "AT_REAL", 3, ""},
    {kServer, "abanking", "AT_BIT", 3, ""},
    {kServer, "abanking", "AT_DECIMAL", 3, ""},
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.source << " " << c.column << " row " << c.row;
}

// The server's table, made once per test program.
void makeServerTable() {
    // A function-local static initializer runs once, even with concurrent callers, so only the
    // first server case creates and fills the database. If creating or filling throws, the next
    // call tries again.
    static const bool made = [] {
        testsupport::createCompanyDatabase(
            kServerDatabase,
            "AT_REAL real, AT_BIT boolean, AT_DECIMAL numeric(10,4), AT_MONEY money, "
            "AT_LONG_DECIMAL decimal(30,2), AT_FLOAT double precision");
        // These three rows, in this order, are rows 1 to 3 of the server cases, and the last row
        // is NULL in every column.
        testsupport::runSql(kServerDatabase,
                            "INSERT INTO dbo.abanking VALUES "
                            "(1.1, true, 12.5, 12.5, 123456789012345678901234.50, 0.1), "
                            "(0.05, false, 0, 3.5, 0, 2.5), "
                            "(NULL, NULL, NULL, NULL, NULL, NULL);");
        return true;
    }();
    (void)made;
}

// Opens a client-side connection with no command time limit. For kServer it first makes the table
// and connects to the server database; otherwise it opens the named Access fixture through the Jet
// provider.
db::ConnectionPtr openSource(const QString& source) {
    auto connection = std::make_shared<db::Connection>();
    connection->SetCommandTimeout(0);
    connection->SetCursorLocation(db::adUseClient);
    if (source == kServer) {
        makeServerTable();
        connection->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", kServerDatabase));
    } else {
        connection->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                         testsupport::testDataPath(source) + ";Persist Security Info=False");
    }
    return connection;
}

class ValueTextOfSources : public testing::TestWithParam<TextCase> {};

TEST_P(ValueTextOfSources, IsTheDefaultTextForm) {
    const TextCase& c = GetParam();
    db::Recordset rows;
    rows.Open(QStringLiteral("select * from %1").arg(c.table), openSource(c.source));
    // A row beyond the table fails here rather than at MoveNext. Starting on row 1, the loop makes
    // c.row - 1 moves, so row 3 takes two.
    ASSERT_GE(rows.RecordCount(), c.row);
    for (int row = 1; row < c.row; ++row) rows.MoveNext();
    EXPECT_EQ(rows.Field(c.column).toText(), QString::fromUtf8(c.text));
}

// A yes/no and a single-precision number written as parameters keep their type on the server.
TEST(ValueTextOfServerValues, YesNoAndSingleAreWrittenAsTheirOwnTypes) {
    const db::ConnectionPtr connection = openSource(kServer);
    // Removes any row left with AT_DECIMAL -1 by an earlier run, so that exactly one such row
    // exists when it is read back.
    connection->Execute("DELETE FROM dbo.abanking WHERE AT_DECIMAL = -1", {});
    // In the single-precision cases 0.05F prints as 0.05. A float widened to double would print
    // more digits, which is how this checks that the value stayed real on the server.
    connection->Execute("INSERT INTO dbo.abanking (AT_BIT, AT_REAL, AT_DECIMAL) VALUES (?, ?, -1)",
                        {db::Value(true), db::Value(0.05F)});
    db::Recordset rows;
    rows.Open("select * from abanking where AT_DECIMAL = -1", connection);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Field("AT_BIT").toText(), "True");
    EXPECT_EQ(rows.Field("AT_REAL").toText(), "0.05");
}

// Names each case Server or Access, then its column and row, e.g. Server_AT_REAL_row3. The case
// table keeps these names unique, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, ValueTextOfSources, testing::ValuesIn(kCases),
                         [](const auto& test) {
                             const TextCase& c = test.param;
                             const QString source = c.source == kServer ? QStringLiteral("Server")
                                                                        : QStringLiteral("Access");
                             return QStringLiteral("%1_%2_row%3")
                                 .arg(source, QString(c.column), QString::number(c.row))
                                 .toStdString();
                         });

}  // namespace
