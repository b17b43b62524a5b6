/*
 * Tests two number readers. ReadLeadingNumber reads the number a text begins with, skipping
 * blanks, tabs and line feeds. ToInteger16 needs the whole text to be a number that rounds into 16
 * bits. Both report failures as db::Error numbers, 6 for overflow and 13 for text that is not
 * wholly a number.
 */
#include <gtest/gtest.h>

#include "common/NumberText.h"
#include "db/Error.h"

namespace {

// Reading stops at the first character that cannot continue the number, so "1,234" gives 1. D
// serves as an exponent letter like E ("2D2" is 200). &H and &O read hexadecimal and octal. Up to
// four hex digits are taken as a signed 16-bit value, so &HFFFF (65535) becomes 65535 - 65536 =
// -1, while five digits give &H10000 = 65536.
TEST(ReadLeadingNumber, ReadsTheNumberTheTextBeginsWith) {
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"7", 7},
        {"12.5abc", 12.5},
        {"", 0},
        {"abc", 0},
        {"1,234", 1},
        {" 1 2\t3\n4 ", 1234},  // blanks, tabs and line feeds skipped wherever they stand
        {"-3.25", -3.25},
        {"+8", 8},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2D2", 200},
        {"1e", 1},  // an exponent without digits is not read
        {"1e+x", 1},
        {"-", 0},
        {"--1", 0},
        {".", 0},
        {"1.2.3", 1.2},
        {"&H1F", 31},
        {"&hff", 255},
        {"&HFFFF", -1},  // 16-bit two's complement
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},  // 32-bit two's complement
        {"&O17", 15},
        {"&o178", 15},  // 8 cannot continue an octal number
        {"&H", 0},
        {"&X1", 0},
        {"\r5", 0},  // a carriage return is not skipped
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(bankdir::ReadLeadingNumber(QString::fromUtf8(c.text)), c.number)
            << '"' << c.text << '"';
    }
}

// 1e400 lies beyond the double range and &H100000000 needs more than 32 bits; each must throw
// error 6 rather than return.
TEST(ReadLeadingNumber, NumbersBeyondTheRangeOverflow) {
    for (const char* text : {"1e400", "&H100000000"}) {
        try {
            (void)bankdir::ReadLeadingNumber(text);
            ADD_FAILURE() << text << " gave no error";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.number(), 6) << text;
        }
    }
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 32767.5 rounds
// to 32768, which is out of range, so it fails with 6. Trailing text ("12abc", "1 2") fails with
// 13, unlike ReadLeadingNumber.
TEST(ToInteger16, RoundsHalvesToEvenAndRefusesWhatIsNoSixteenBitNumber) {
    const struct {
        const char* text;
        int number;  // or the error number expected, when error is set
        bool error;
    } cases[] = {
        {"12", 12, false},       {" 12 ", 12, false},       {"2.5", 2, false},
        {"3.5", 4, false},       {"-2.5", -2, false},       {"2.51", 3, false},
        {"32767", 32767, false}, {"-32768", -32768, false}, {"&H10", 16, false},
        {"1e2", 100, false},     {"32767.5", 6, true},  // rounds to 32768
        {"40000", 6, true},      {"-32769", 6, true},       {"abc", 13, true},
        {"", 13, true},          {"12abc", 13, true},       {"1 2", 13, true},
    };
    // A case passes when it returns the expected number without error, or throws the expected
    // error number when error is set.
    for (const auto& c : cases) {
        try {
            const int number = bankdir::ToInteger16(QString::fromUtf8(c.text));
            EXPECT_FALSE(c.error) << '"' << c.text << "\" gave " << number;
            EXPECT_EQ(number, c.number) << '"' << c.text << '"';
        } catch (const db::Error& error) {
            EXPECT_TRUE(c.error) << '"' << c.text << "\" failed: " << error.number();
            EXPECT_EQ(error.number(), c.number) << '"' << c.text << '"';
        }
    }
}

}  // namespace
