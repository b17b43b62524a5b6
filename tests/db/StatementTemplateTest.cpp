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

TEST(IsPlainIdentifier, AcceptsOnlyLettersDigitsAndUnderscores) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"QWKO500001", true},
        {"SQWKO50abc_1", true},
        {"_", true},
        {"", false},
        {"QWKO50 0001", false},
        {"QWKO50[1]", false},
        {"QWKO50;drop", false},
        {"a.b", false},
        {"a'b", false},
        {"a-b", false},
        {"名稱", false},
        {"tab\t", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::IsPlainIdentifier(QString::fromUtf8(c.name)), c.plain) << c.name;
}

}  // namespace
