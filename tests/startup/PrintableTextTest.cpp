#include <gtest/gtest.h>

#include <QString>

#include "startup/PrintableText.h"

// Texts from outside are printed so that they can neither forge a line nor reach the terminal
// as a control sequence, and commands are printed so that a shell runs them as meant.
namespace {

using bankdir::EscapedForPrinting;
using bankdir::PrintableLine;
using bankdir::QuotedForPrinting;
using bankdir::QuotedForShell;

// Each row gives one input text and the expected result of three of the functions for it.
struct PrintingCase {
    const char* name;
    QString text;
    QString escaped;  // EscapedForPrinting
    QString line;     // PrintableLine
    QString quoted;   // QuotedForPrinting
};

void PrintTo(const PrintingCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintingTest : public testing::TestWithParam<PrintingCase> {};

TEST_P(PrintingTest, UnprintableCharactersAreEscaped) {
    const PrintingCase& c = GetParam();
    EXPECT_EQ(EscapedForPrinting(c.text), c.escaped);
    EXPECT_EQ(PrintableLine(c.text), c.line);
    EXPECT_EQ(QuotedForPrinting(c.text), c.quoted);
}

const PrintingCase kPrintingCases[] = {
    {"Plain", u"QWKO500001"_qs, u"QWKO500001"_qs, u"QWKO500001"_qs, u"\"QWKO500001\""_qs},
    {"Chinese", u"臺灣銀行"_qs, u"臺灣銀行"_qs, u"臺灣銀行"_qs, u"\"臺灣銀行\""_qs},
    {"QuoteAndBackslash", u"a\"b\\c"_qs, u"a\"b\\c"_qs, u"a\"b\\c"_qs, u"\"a\\\"b\\\\c\""_qs},
    {"ForgedResultLine", u"\nQWKO509 replaced 1\n"_qs, u"\\u{a}QWKO509 replaced 1\\u{a}"_qs,
     u" QWKO509 replaced 1 "_qs, u"\"\\u{a}QWKO509 replaced 1\\u{a}\""_qs},
    {"CarriageReturns", u"a\r\nb\rc"_qs, u"a\\u{d}\\u{a}b\\u{d}c"_qs, u"a b c"_qs,
     u"\"a\\u{d}\\u{a}b\\u{d}c\""_qs},
    {"TerminalEscape", u"\x1b[2J\x1b]0;title\x07"_qs, u"\\u{1b}[2J\\u{1b}]0;title\\u{7}"_qs,
     u"\\u{1b}[2J\\u{1b}]0;title\\u{7}"_qs, u"\"\\u{1b}[2J\\u{1b}]0;title\\u{7}\""_qs},
    {"DeleteAndC1", u"a\x7f\x85\x9b"_qs, u"a\\u{7f}\\u{85}\\u{9b}"_qs, u"a\\u{7f}\\u{85}\\u{9b}"_qs,
     u"\"a\\u{7f}\\u{85}\\u{9b}\""_qs},
    {"LineAndParagraphSeparators", u"a\u2028b\u2029c"_qs, u"a\\u{2028}b\\u{2029}c"_qs,
     u"a\\u{2028}b\\u{2029}c"_qs, u"\"a\\u{2028}b\\u{2029}c\""_qs},
    {"BidirectionalOverrides", u"\u202eabc\u202d\u2066"_qs, u"\\u{202e}abc\\u{202d}\\u{2066}"_qs,
     u"\\u{202e}abc\\u{202d}\\u{2066}"_qs, u"\"\\u{202e}abc\\u{202d}\\u{2066}\""_qs},
    {"LoneSurrogate", QString(QChar(0xd800)) + u"x"_qs, u"\\u{d800}x"_qs, u"\\u{d800}x"_qs,
     u"\"\\u{d800}x\""_qs},
    {"CodePointBeyondTheFirstPlane", u"𠀀"_qs, u"𠀀"_qs, u"𠀀"_qs, u"\"𠀀\""_qs},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrintingTest, testing::ValuesIn(kPrintingCases),
                         [](const testing::TestParamInfo<PrintingCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(QuotedForShellTest, WordsAreQuotedOnlyWhereAShellWouldReadThemOtherwise) {
    // Words of only digits, letters, '-', '/' and '.' stay bare. Anything else is put in single
    // quotes, with an inner quote written as '\'' (close, backslash-quote, reopen). The empty word
    // becomes '' so it still counts as one argument.
    const struct {
        QString word;
        QString quoted;
    } cases[] = {
        {u"20261213-040506"_qs, u"20261213-040506"_qs},
        {u"/home/kos/.local/state/abanking-update/backups/run"_qs,
         u"/home/kos/.local/state/abanking-update/backups/run"_qs},
        {u"20261213-040506; touch PWNED #"_qs, u"'20261213-040506; touch PWNED #'"_qs},
        {u"it's"_qs, u"'it'\\''s'"_qs},
        {u"$(id)`id`"_qs, u"'$(id)`id`'"_qs},
        {u"a b*"_qs, u"'a b*'"_qs},
        {u"20261213-040506\n"_qs, u"'20261213-040506\n'"_qs},
        {QString(), u"''"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedForShell(c.word), c.quoted) << c.word.toStdString();
}

}  // namespace
