/*
 * Tests MessageInfo, which loads the message texts of one function type, together with the Public
 * texts, from one of two tables chosen by a selector, and then looks them up by code. The suite
 * creates the database once, and SetUp rebuilds both tables before each test. Initialized opens a
 * connection, sets it and loads, so each check works on a freshly loaded object. Load failures are
 * checked by their db::Error number through ErrorNumberOf.
 */
#include <gtest/gtest.h>

#include "CommonDatabase.h"
#include "ErrorNumber.h"
#include "QStringPrinting.h"
#include "common/MessageInfo.h"
#include "db/Error.h"

namespace {

const QString kDatabase = QStringLiteral("QWTESTCOMMONMSG");

using commontest::ErrorNumberOf;

class MessageInfoTest : public testing::Test {
  protected:
    // Only the database is shared across the suite; tables are rebuilt per test so rows the last
    // test inserts never reach another test.
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override {
        // The rows cover blanks to trim ('  請確認 ', '229  '), another function type (AR), a
        // lower-case code ('abc') and a type holding an apostrophe ('K''O' stores K'O).
        testsupport::runSql(
            kDatabase,
            "DROP TABLE IF EXISTS ToolsPSIMPLEBIG5_01, ToolsPSIMPLEBIG5_02;"
            "CREATE TABLE ToolsPSIMPLEBIG5_01 (pfunctype varchar(10), pitemcode varchar(10), "
            "ptext varchar(60));"
            "CREATE TABLE ToolsPSIMPLEBIG5_02 (LIKE ToolsPSIMPLEBIG5_01);"
            "INSERT INTO ToolsPSIMPLEBIG5_01 VALUES ('KO','101','  請確認 '), "
            "('KO','229  ','prompt 01'), ('Public','300','shared'), ('AR','102','other function'),"
            "('KO','abc','lower case code'), ('K''O','400','apostrophe type');"
            "INSERT INTO ToolsPSIMPLEBIG5_02 VALUES ('KO','229','prompt 02'), "
            "('Public','301','shared 02');");
    }

    // The connection is set before Initialize because loading reads through it; the object is
    // returned already loaded.
    static MessageInfo Initialized(const QString& functionType, const QString& selector) {
        MessageInfo messages;
        messages.SetAdoCnn(commontest::OpenConnection(kDatabase));
        messages.Initialize(functionType, selector);
        return messages;
    }
};

// Empty, "0", "1" and blank-padded " 1 " all pick the _01 table, while "2" and " 2 " pick _02.
TEST_F(MessageInfoTest, TheSelectorPicksTheTable) {
    const struct {
        const char* selector;
        const char* prompt;
    } cases[] = {
        {"", "prompt 01"},    {"0", "prompt 01"}, {"1", "prompt 01"},
        {" 1 ", "prompt 01"}, {"2", "prompt 02"}, {" 2 ", "prompt 02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Initialized("KO", c.selector).SysPrompt(), c.prompt) << '"' << c.selector << '"';
    }
    // Initialize given only the function type reads _01, the same as an empty selector.
    MessageInfo omitted;
    omitted.SetAdoCnn(commontest::OpenConnection(kDatabase));
    omitted.Initialize("KO");
    EXPECT_EQ(omitted.SysPrompt(), "prompt 01");

    // Selector "3" names no table: Initialize throws db::Error and leaves no texts loaded.
    MessageInfo unknown;
    unknown.SetAdoCnn(commontest::OpenConnection(kDatabase));
    EXPECT_THROW(unknown.Initialize("KO", "3"), db::Error);
    EXPECT_EQ(unknown.SysPrompt(), "");
}

// Codes are looked up as text or number; 229 finds the stored "229  " because codes are trimmed,
// and "ABC" finds "abc".
TEST_F(MessageInfoTest, HoldsTheFunctionsAndThePublicTextsTrimmedAndFindsCodesInAnyCase) {
    const MessageInfo messages = Initialized("KO", "");
    EXPECT_EQ(messages.Text("101"), "請確認");
    EXPECT_EQ(messages.Text(101), "請確認");
    EXPECT_EQ(messages.Text(229), "prompt 01");  // stored as "229  "
    EXPECT_EQ(messages.Text("229"), "prompt 01");
    EXPECT_EQ(messages.Text("300"), "shared");
    EXPECT_EQ(messages.Text("ABC"), "lower case code");
    // Code 102 belongs to AR and 400 to K'O, so neither is loaded for KO.
    EXPECT_EQ(messages.Text("102"), "");  // another function's text
    EXPECT_EQ(messages.Text("400"), "");
    EXPECT_EQ(messages.Text("999"), "");

    // The function type is a value, not part of the statement.
    EXPECT_EQ(Initialized("K'O", "").Text(400), "apostrophe type");
    // Spliced into the statement, this type would make the condition true for every row and code
    // 101 would be found; an empty result shows it is not.
    EXPECT_EQ(Initialized("x' or '1'='1", "").Text(101), "");
}

// With no connection, or a closed one, Initialize returns without error and every lookup gives an
// empty text.
TEST_F(MessageInfoTest, WithoutAnOpenConnectionNothingIsLoadedAndNothingFails) {
    MessageInfo unset;
    EXPECT_NO_THROW(unset.Initialize("KO", ""));
    EXPECT_EQ(unset.SysPrompt(), "");

    MessageInfo closed;
    closed.SetAdoCnn(commontest::ClosedConnection(kDatabase));
    EXPECT_NO_THROW(closed.Initialize("KO", ""));
    EXPECT_EQ(closed.Text(101), "");
}

// Loading again into the same object meets a code it already holds and stops with error 457,
// keeping the earlier texts.
TEST_F(MessageInfoTest, ARepeatedCodeOrANullStopsTheLoadAndKeepsTheTextsBeforeIt) {
    MessageInfo messages = Initialized("KO", "");
    EXPECT_EQ(ErrorNumberOf([&] { messages.Initialize("KO", ""); }), 457);
    EXPECT_EQ(messages.Text(229), "prompt 01");

    // A function's own code that is also a public code: the load stops at the second of them.
    testsupport::runSql(kDatabase,
                        "INSERT INTO ToolsPSIMPLEBIG5_02 VALUES ('Public','229','public 229'), "
                        "('KO','500','after the repeat');");
    // With Public 229 added to _02, KO's 229 and the public 229 collide; the load stops there, so
    // the KO row 500 inserted after it is never loaded.
    MessageInfo repeated;
    repeated.SetAdoCnn(commontest::OpenConnection(kDatabase));
    EXPECT_EQ(ErrorNumberOf([&] { repeated.Initialize("KO", "2"); }), 457);
    EXPECT_FALSE(repeated.Text(229).isEmpty());
    EXPECT_EQ(repeated.Text(500), "");

    // A NULL text stops the load with error 94; code 101 loaded before it stays, and code 160
    // after it is absent.
    testsupport::runSql(kDatabase,
                        "INSERT INTO ToolsPSIMPLEBIG5_01 VALUES ('KO','150',NULL), "
                        "('KO','160','after the null');");
    MessageInfo withNull;
    withNull.SetAdoCnn(commontest::OpenConnection(kDatabase));
    EXPECT_EQ(ErrorNumberOf([&] { withNull.Initialize("KO", ""); }), 94);
    EXPECT_EQ(withNull.Text(101), "請確認");
    EXPECT_EQ(withNull.Text(160), "");
}

}  // namespace
