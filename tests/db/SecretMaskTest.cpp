/*
 * Table-driven checks of db::maskSecret, where each case gives a text, a secret and the expected
 * result. The cases show the secret replaced by **** only where it stands apart from word
 * characters, inside quotes, or as a connection-string value. The case "22 2,2;" masks both lone
 * 2s but keeps the 2s inside 22. Each test is named after its case's name field.
 */
#include <gtest/gtest.h>

#include "db/SecretMask.h"

namespace {

using namespace Qt::StringLiterals;

struct MaskCase {
    const char* name;
    QString text;
    QString secret;
    QString expected;
};

// Lets gtest print a failing case by its name instead of dumping the case's QStrings.
void PrintTo(const MaskCase& c, std::ostream* out) {
    *out << c.name;
}

class MaskSecretTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretTest, HidesThePasswordOnlyWhereItStandsForIt) {
    EXPECT_EQ(db::maskSecret(GetParam().text, GetParam().secret), GetParam().expected);
}

// In the braced case the secret a;b}c appears as {a;b}}c}, with its closing brace doubled, and the
// whole braced value, braces included, becomes ****.
const MaskCase kMaskCases[] = {
    {"InsideANumberStays", "port 5432 failed", "2", "port 5432 failed"},
    {"InsideAWordStays", "connection to server failed", "onnect", "connection to server failed"},
    {"WholeWordMasked", "password 2 refused", "2", "password **** refused"},
    {"QuotedWordMasked", "password \"2\" refused", "2", "password \"****\" refused"},
    {"WholeTextMasked", "s3cret", "s3cret", "****"},
    {"EveryStandingAppearanceMasked", "22 2,2;", "2", "22 ****,****;"},
    {"ConnectionStringValueMasked", "Uid=KOS;Pwd=2;Database=QWKO500001", "2",
     "Uid=KOS;Pwd=****;Database=QWKO500001"},
    {"BracedConnectionStringValueMasked", "Uid=KOS;Pwd={a;b}}c};Database=D", "a;b}c",
     "Uid=KOS;Pwd=****;Database=D"},
    {"SecretEdgeOfPunctuationNeedsNoBoundary", "x;;y and a-b", ";;", "x****y and a-b"},
    {"WordEdgeOfSecretNeedsABoundary", "a-bc -b", "-b", "a-bc ****"},
    {"NonAsciiLettersAreWordCharacters", u"密abc 密 abc。"_s, "abc", u"密abc 密 ****。"_s},
    {"EmptySecretMasksNothing", "port 5432", "", "port 5432"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MaskSecretTest, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
