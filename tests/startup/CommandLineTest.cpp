/*
 * Checks SplitCommandLine, which takes the program name plus arguments and a maximum token count
 * and returns the tokens that begin with a slash, slash removed. Each table row runs as its own
 * named test; the rows show that arguments are split only at blanks and tabs, and that no
 * arguments or one empty argument give no list at all rather than an empty one.
 */
#include <gtest/gtest.h>

#include "startup/CommandLine.h"

namespace {

using bankdir::SplitCommandLine;

struct SplitCase {
    const char* name;
    QStringList arguments;  // after the program name
    std::optional<QStringList> switches;
};

QStringList manyTokens(int count, const QString& last) {
    QStringList tokens;
    // Tokens t1 to t(count-1) carry no slash and last comes at position count, so with the limit
    // of 100 it is seen for count 100 but not for 101.
    for (int i = 1; i < count; ++i) tokens.append(QStringLiteral("t%1").arg(i));
    tokens.append(last);
    return tokens;
}

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheSwitchesInOrder) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitCommandLine(QStringList{QStringLiteral("abanking-update")} + c.arguments, 100),
              c.switches);
}

const SplitCase kSplitCases[] = {
    {"NoArguments", {}, std::nullopt},
    {"OneEmptyArgument", {""}, std::nullopt},
    {"BlankOnly", {" "}, QStringList{}},
    {"TwoEmptyArgumentsMakeOneBlank", {"", ""}, QStringList{}},
    {"NoSwitch", {"abc", "def"}, QStringList{}},
    {"SkipsTokensWithoutSlash", {"abc", "/def", "/ghi"}, QStringList{"def", "ghi"}},
    {"KeepsLetterCase", {"/Xy"}, QStringList{"Xy"}},
    {"SlashAloneIsEmptySwitch", {"/"}, QStringList{""}},
    {"InnerSlashesStay", {"/a/b", "//a"}, QStringList{"a/b", "/a"}},
    {"SlashMustBeFirst", {"a/b", "-/c"}, QStringList{}},
    {"TabInsideArgumentSeparates", {"/a\t/b"}, QStringList{"a", "b"}},
    {"BlankInsideArgumentSeparates", {"/a /b"}, QStringList{"a", "b"}},
    {"RunsOfSeparatorsMakeNoEmptyTokens", {"  /a \t\t /b  "}, QStringList{"a", "b"}},
    {"QuotesAreOrdinary", {"\"/a", "b\""}, QStringList{}},
    {"QuotedSwitchSplitAtBlank", {"/\"a b\""}, QStringList{"\"a"}},
    {"OtherWhiteSpaceBelongsToToken", {"/a\nb"}, QStringList{"a\nb"}},
    {"HundredthTokenIsSeen", manyTokens(100, "/last"), QStringList{"last"}},
    {"HundredAndFirstTokenIsNotSeen", manyTokens(101, "/last"), QStringList{}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLineTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(SplitCommandLine, StopsAtTheMaximumTokenCount) {
    const QStringList arguments{"prog", "/a", "b", "/c", "/d"};
    // With a limit of 3 only /a, b and /c are read, so /d is left out; a limit of 0 reads nothing
    // yet still gives an empty list.
    EXPECT_EQ(SplitCommandLine(arguments, 3), (QStringList{"a", "c"}));
    EXPECT_EQ(SplitCommandLine(arguments, 0), QStringList{});
}

}  // namespace
