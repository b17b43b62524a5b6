/*
 * Tests KoSParams::Load, SaveAll, SaveItems and SaveKind against a sysparam table that SetUp
 * recreates with ten rows. The rows include awkward cases: a null number, a null type, a null
 * value, a duplicate number 7, lower-case type codes and a kind holding an apostrophe. Load fills
 * the collection from one kind or from all kinds and remembers the table name that the saves later
 * write to. Each save runs in a transaction and returns false on any failure. Held lists the
 * collection in its own order, while StoredRows sorts by number, kind and value. That sort makes
 * an index such as [8] the row numbered 12 and puts the null-number row last.
 */
#include <gtest/gtest.h>

#include "CommonDatabase.h"
#include "MessageBoxRecorder.h"
#include "QStringPrinting.h"
#include "common/KoSParams.h"

namespace {

using testsupport::CsvRow;
using testsupport::CsvTable;

const QString kDatabase = QStringLiteral("QWTESTCOMMONPARAM");
// Given in mixed case while the table is created as sysparam; the tests rely on the server
// resolving this name to that table.
const QString kTable = QStringLiteral("SysParam");

class KoSParamsServer : public testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    // sy_values is varchar(12), which is what makes "far too long for the column" fail in the
    // rollback test.
    void SetUp() override {
        // Rows of kind 3 are the two parameters numbered 7; their order among equals is the
        // order of insertion, as the server sorts so few rows stably.
        testsupport::runSql(kDatabase,
                            "DROP TABLE IF EXISTS sysparam; CREATE TABLE sysparam (sy_no int, "
                            "sy_kind varchar(10), sy_type varchar(2), sy_values varchar(12));"
                            "INSERT INTO sysparam VALUES "
                            "(12,'1','N',' 12.5 '), (2,'1','l','0'), (5,'2','d','2026-1-5'),"
                            "(7,'3','N','first'), (7,'3','N','second'), (8,'1',NULL,'no type'),"
                            "(NULL,'1','N','no number'), (9,'1','I',NULL), (0,'2','T','zero'),"
                            "(4,'K''X','T','apostrophe');");
        // A fresh open connection per test; the saves are given it explicitly.
        connection = commontest::OpenConnection(kDatabase);
    }

    // number, kind, value of every row, by number and kind.
    static CsvTable StoredRows() {
        return testsupport::queryRows(
            kDatabase,
            "SELECT sy_no, sy_kind, sy_values FROM sysparam ORDER BY sy_no, sy_kind, sy_values");
    }

    // number -> value of the parameters held, in collection order.
    static std::vector<std::pair<QString, QString>> Held(const KoSParams& params) {
        std::vector<std::pair<QString, QString>> held;
        for (int position = 1; position <= params.Count(); ++position) {
            const auto param = params.Item(position);
            held.emplace_back(param->SysNo(), param->Value());
        }
        return held;
    }

    using Held_t = std::vector<std::pair<QString, QString>>;

    db::ConnectionPtr connection;
    // As a member, the recorder captures every box shown during a test, so each test can assert
    // how many appeared.
    commontest::MessageBoxRecorder boxes;
};

TEST_F(KoSParamsServer, LoadReadsAllOrOneKindInNumberOrderLeavingOutRowsItCannotTake) {
    KoSParams params;
    // A blank kind loads every kind.
    params.Load(connection, "  ", kTable);
    // Null number or type code: left out. Null value: empty. The second 7: left out.
    EXPECT_EQ(Held(params), (Held_t{{"0", "zero"},
                                    {"2", "0"},
                                    {"4", "apostrophe"},
                                    {"5", "2026/01/05"},
                                    {"7", "first"},
                                    {"9", ""},
                                    {"12", "12.5"}}));
    // Load upper-cases the stored "l", so this parameter is read as a logical even though KoSParam
    // treats lower-case "l" as another code.
    EXPECT_EQ(params.Item("2")->SysType(), "L");
    EXPECT_EQ(params.Item("5")->SysType(), "D");
    EXPECT_EQ(params.Item("12")->DValue(), KoSParam::TypedValue(12.5));

    // A second Load discards what was held. Only kind 1 rows with both a number and a type remain:
    // 2, 9 and 12.
    params.Load(connection, "1", kTable);  // replaces what was held
    EXPECT_EQ(Held(params), (Held_t{{"2", "0"}, {"9", ""}, {"12", "12.5"}}));

    params.Load(connection, "3", kTable);
    EXPECT_EQ(Held(params), (Held_t{{"7", "first"}}));

    // The kind is a value, never part of the statement.
    params.Load(connection, "K'X", kTable);
    EXPECT_EQ(Held(params), (Held_t{{"4", "apostrophe"}}));
    // This kind matches no row at all, so the collection ends empty.
    params.Load(connection, "1' or '1'='1", kTable);
    EXPECT_EQ(params.Count(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(KoSParamsServer, LoadWithoutAnOpenConnectionKeepsWhatIsHeldButTakesTheTableName) {
    KoSParams params;
    params.Add("12", "12", "N")->SetValue("from hand");
    // Neither a null connection nor a closed one is read from: the held parameter survives. A
    // closed connection is not opened by Load.
    params.Load(nullptr, "", kTable);
    params.Load(commontest::ClosedConnection(kDatabase), "", "NoSuchTable");
    EXPECT_EQ(Held(params), (Held_t{{"12", "from hand"}}));

    // The table name of the last Load is where the saves write: a missing table fails.
    EXPECT_FALSE(params.SaveAll(connection));
    params.Load(nullptr, "", kTable);
    EXPECT_TRUE(params.SaveAll(connection));
    // SaveAll changes only the value: the number-12 row keeps its kind 1.
    EXPECT_EQ(StoredRows()[8], (CsvRow{"12", "1", "from hand"}));
}

TEST_F(KoSParamsServer, LoadOfATableThatCannotBeReadEndsEmptyAndSilent) {
    KoSParams params;
    params.Load(connection, "", kTable);
    // A missing table, a name carrying a second statement, and an empty name each leave the
    // collection empty with no box. The ten rows still present show that the second statement
    // never ran.
    for (const char* table : {"NoSuchTable", "sysparam;drop table sysparam", ""}) {
        params.Load(connection, "", table);
        EXPECT_EQ(params.Count(), 0) << table;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(StoredRows().size(), 10u);
}

// Only kind 1 is loaded, and "abc" and "7" are then added by hand. SaveAll matches rows by number
// alone, whatever their kind.
TEST_F(KoSParamsServer, SaveAllWritesEveryValueToEveryRowOfItsNumber) {
    KoSParams params;
    params.Load(connection, "1", kTable);
    params.Item("2")->SetValue("O'Neil");
    params.Add("abc", "abc", "T")->SetValue("number abc");  // reads as number 0
    params.Add("7", "7", "T")->SetValue("seven");
    ASSERT_TRUE(params.SaveAll(connection));
    EXPECT_TRUE(boxes.boxes.empty());
    // "abc" lands on number 0 (kind 2), and both rows numbered 7 get "seven". Row 9's null value
    // is written back as empty text, and 12 as its trimmed "12.5". Rows not held (4, 5, 8 and the
    // null-number row) keep their stored text.
    EXPECT_EQ(StoredRows(), (CsvTable{{"0", "2", "number abc"},
                                      {"2", "1", "O'Neil"},
                                      {"4", "K'X", "apostrophe"},
                                      {"5", "2", "2026-1-5"},
                                      {"7", "3", "seven"},
                                      {"7", "3", "seven"},
                                      {"8", "1", "no type"},
                                      {"9", "1", ""},
                                      {"12", "1", "12.5"},
                                      {std::nullopt, "1", "no number"}}));
}

TEST_F(KoSParamsServer, AFailedSaveRollsBackAndShowsTheDescription) {
    const CsvTable before = StoredRows();
    KoSParams params;
    params.Load(connection, "", kTable);
    params.Item("0")->SetValue("first!");
    params.Item("12")->SetValue("far too long for the column");
    // The too-long value makes the whole transaction fail, so the earlier "first!" for row 0 is
    // rolled back too. SaveKind "1" fails the same way because 12 is of kind 1.
    EXPECT_FALSE(params.SaveAll(connection));
    EXPECT_FALSE(params.SaveKind(connection, "1"));
    EXPECT_EQ(StoredRows(), before);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_TRUE(box.text.contains("too long")) << box.text.toStdString();
        // A server failure during a save shows its description with the information icon and an
        // empty title.
        EXPECT_EQ(box.flags, bankdir::vbInformation | bankdir::vbOKOnly);
        EXPECT_EQ(box.title, "");  // the program's name
    }

    // The connection is usable afterwards: nothing of the failed transaction is left open.
    params.Item("12")->SetValue("short");
    EXPECT_TRUE(params.SaveAll(connection));
}

// SaveItems writes only the listed numbers that are held and skips the others, such as 99. Row 9
// is not listed, so its stored null stays.
TEST_F(KoSParamsServer, SaveItemsWritesTheListedNumbersHeldAndFailsOnANumberBeyondSixteenBits) {
    KoSParams params;
    params.Load(connection, "", kTable);
    params.Item("0")->SetValue("zero!");
    params.Item("9")->SetValue("nine!");
    params.Item("12")->SetValue("twelve!");
    EXPECT_TRUE(params.SaveItems(connection, {"12", "99", "0"}));
    // A list with nothing held, or an empty list, still commits and returns true.
    EXPECT_TRUE(params.SaveItems(connection, {"98", "99"}));  // nothing held: empty commit
    EXPECT_TRUE(params.SaveItems(connection, {}));
    const CsvTable saved = StoredRows();
    EXPECT_EQ(saved[0], (CsvRow{"0", "2", "zero!"}));
    EXPECT_EQ(saved[7], (CsvRow{"9", "1", std::nullopt}));
    EXPECT_EQ(saved[8], (CsvRow{"12", "1", "twelve!"}));
    EXPECT_TRUE(boxes.boxes.empty());

    params.Add("40000", "40000", "T");
    params.Add("abc", "abc", "T");
    // Number 40000 does not fit in 16 bits and fails with "Overflow", and "abc" fails with "Type
    // mismatch", although SaveAll wrote "abc" as 0. In each case the 9 already written in the same
    // transaction is rolled back.
    EXPECT_FALSE(params.SaveItems(connection, {"9", "40000"}));
    EXPECT_FALSE(params.SaveItems(connection, {"9", "abc"}));
    EXPECT_EQ(StoredRows(), saved);  // the 9 written first is rolled back
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Overflow");
    EXPECT_EQ(boxes.boxes[1].text, "Type mismatch");
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.flags, bankdir::vbOKOnly);  // no icon
        EXPECT_EQ(box.title, "");
    }
}

// SaveKind writes held values only to rows of the kind given. The kind is matched as text,
// apostrophe included.
TEST_F(KoSParamsServer, SaveKindWritesOnlyRowsOfTheKindGiven) {
    KoSParams params;
    params.Load(connection, "", kTable);
    params.Item("0")->SetValue("zero!");
    params.Item("4")->SetValue("four!");
    params.Item("12")->SetValue("twelve!");
    ASSERT_TRUE(params.SaveKind(connection, "2"));
    ASSERT_TRUE(params.SaveKind(connection, "K'X"));
    const CsvTable saved = StoredRows();
    EXPECT_EQ(saved[0], (CsvRow{"0", "2", "zero!"}));
    EXPECT_EQ(saved[2], (CsvRow{"4", "K'X", "four!"}));
    // The held value was normalised when Load applied the date rule, so saving rewrites the stored
    // "2026-1-5" in the new form.
    EXPECT_EQ(saved[3], (CsvRow{"5", "2", "2026/01/05"}));  // written back normalised
    EXPECT_EQ(saved[8], (CsvRow{"12", "1", " 12.5 "}));     // kind 1: untouched
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(KoSParamsServer, SavesReturnFalseWithoutATransactionWhereThereIsNothingToDo) {
    KoSParams empty;
    empty.Load(connection, "no such kind", kTable);
    KoSParams held;
    held.Add("12", "12", "T")->SetValue("changed");
    const auto closed = commontest::ClosedConnection(kDatabase);

    // An empty collection gives false. A null connection gives false to every save, and a closed
    // one gives false to SaveKind; none of these cases shows a box or opens the connection.
    EXPECT_FALSE(empty.SaveAll(connection));
    EXPECT_FALSE(empty.SaveKind(connection, "1"));
    EXPECT_FALSE(held.SaveAll(nullptr));
    EXPECT_FALSE(held.SaveItems(nullptr, {"12"}));
    EXPECT_FALSE(held.SaveKind(nullptr, "1"));
    EXPECT_FALSE(held.SaveKind(closed, "1"));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(closed->State(), db::adStateClosed);

    // No transaction was left begun on the connection: a save on it still commits.
    held.Load(nullptr, "", kTable);
    EXPECT_TRUE(held.SaveAll(connection));
    EXPECT_EQ(StoredRows()[8], (CsvRow{"12", "1", "changed"}));
}

TEST_F(KoSParamsServer, SavesOnAClosedConnectionReportTheFailureAndReturnFalse) {
    KoSParams params;
    params.Load(nullptr, "", kTable);
    params.Add("12", "12", "T")->SetValue("changed");
    const auto closed = commontest::ClosedConnection(kDatabase);
    // On a closed connection, SaveAll and SaveItems do report the failure: SaveAll with the
    // information icon, SaveItems with no icon. Row 12 is unchanged afterwards.
    EXPECT_FALSE(params.SaveAll(closed));
    EXPECT_FALSE(params.SaveItems(closed, {"12"}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].flags, bankdir::vbInformation | bankdir::vbOKOnly);
    EXPECT_EQ(boxes.boxes[1].flags, bankdir::vbOKOnly);
    EXPECT_EQ(StoredRows()[8], (CsvRow{"12", "1", " 12.5 "}));
}

}  // namespace
