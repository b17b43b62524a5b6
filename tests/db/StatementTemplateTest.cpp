#include <gtest/gtest.h>

#include "db/StatementTemplate.h"

namespace {

TEST(ReplacePlaceholder, ReplacesEveryOccurrenceWithItsBracketsAndCountsLetterCase) {
    EXPECT_EQ(db::ReplacePlaceholder(" Delete from [@DataBase].dbo.abanking", "[@DataBase]",
                                     "QWKO500001"),
              " Delete from QWKO500001.dbo.abanking");
    EXPECT_EQ(db::ReplacePlaceholder("[@a]-[@a]-[@A]", "[@a]", "x"), "x-x-[@A]");
    EXPECT_EQ(db::ReplacePlaceholder("[@DataBase]", "[@database]", "x"), "[@DataBase]");
    EXPECT_EQ(db::ReplacePlaceholder("'[@v]'", "[@v]", "O'Neil"), "'O'Neil'");
}

// The company key becomes part of a database name that statements carry unquoted: what SQL
// Server takes as a regular identifier passes, anything that could change a statement does not.
TEST(IsRegularIdentifier, AcceptsWhatSqlServerTakesUnquoted) {
    const struct {
        const char* name;
        bool regular;
    } cases[] = {
        {"QWKO500001", true},
        {"SQWKO50abc_1", true},
        {"_", true},
        {"QWKO50A$1#2@3", true},
        {"QWKO50名稱", true},
        {"名稱", true},
        {"@x", true},
        {"#x", true},
        {"QWKO50\xef\xbc\x91", true},  // a full-width digit
        {"", false},
        {"1abc", false},
        {"$abc", false},
        {"QWKO50 0001", false},
        {"QWKO50[1]", false},
        {"QWKO50;drop", false},
        {"a.b", false},
        {"a'b", false},
        {"a\"b", false},
        {"a-b", false},
        {"a/*b", false},
        {"tab\t", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::IsRegularIdentifier(QString::fromUtf8(c.name)), c.regular) << c.name;
    EXPECT_TRUE(db::IsRegularIdentifier(QString(128, QLatin1Char('a'))));
    EXPECT_FALSE(db::IsRegularIdentifier(QString(129, QLatin1Char('a'))));
}

}  // namespace
