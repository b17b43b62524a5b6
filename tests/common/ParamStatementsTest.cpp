/*
 * Tests the statements that read and update a parameter table: the value goes in quoted with
 * doubled apostrophes, the kind becomes a ? placeholder on request, and the table name is checked.
 */
#include <gtest/gtest.h>

#include "common/ParamStatements.h"
#include "db/Error.h"

namespace {

// The fourth argument true appends "and SY_KIND=?"; O'Neil is written as 'O''Neil'.
TEST(ParamStatements, UpdateQuotesTheValueAndKeepsTwoBlanksBeforeWhere) {
    EXPECT_EQ(bankdir::ParamUpdateStatement("T", "A", "12"),
              "Update T set sy_values='A'  where sy_no=12");
    EXPECT_EQ(bankdir::ParamUpdateStatement("T", "O'Neil", "12", true),
              "Update T set sy_values='O''Neil'  where sy_no=12 and SY_KIND=?");
    EXPECT_EQ(bankdir::ParamSelectStatement("SysParam", false),
              "Select * From SysParam Order By Sy_no");
    EXPECT_EQ(bankdir::ParamSelectStatement("SysParam", true),
              "Select * From SysParam Where Sy_Kind=? Order By Sy_no");
}

// Empty names, names followed by more statement text, and bracketed names are each refused with
// db::Error by both builders.
TEST(ParamStatements, ATableNameThatIsNoPlainNameIsRefused) {
    for (const char* table : {"", "T;drop table T", "T where 1=1 --", "[T]"}) {
        EXPECT_THROW((void)bankdir::ParamSelectStatement(table, false), db::Error) << table;
        EXPECT_THROW((void)bankdir::ParamUpdateStatement(table, "A", "1"), db::Error) << table;
    }
}

}  // namespace
