/*
 * Checks the default text that Value::toText writes for each kind of value, and how Value::decimal
 * reads and writes exact decimals. Integers print plainly. Doubles print up to 15 significant
 * digits, switching to E notation with a signed two-digit exponent for the large and small
 * magnitudes shown. A date whose time is midnight drops the time, booleans print True and False,
 * and null prints as empty text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "db/Value.h"

namespace {

struct TextCase {
    db::Value value;
    const char* text;
};

class ValueText : public testing::TestWithParam<TextCase> {};

TEST_P(ValueText, WritesTheDefaultTextForm) {
    EXPECT_EQ(GetParam().value.toText(), QString::fromUtf8(GetParam().text));
}

// 1.0/3.0 stops at 15 significant digits. -0.0 and -0.0F print 0 without a sign. 1234567.0F has
// seven digits and prints plainly, while 16777216.0F has eight and prints as 1.6777216E+07.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueText,
    testing::Values(TextCase{db::Value(), ""}, TextCase{db::Value("臺灣 測試 "), "臺灣 測試 "},
                    TextCase{db::Value(std::int64_t{40037}), "40037"},
                    TextCase{db::Value(std::int64_t{2147483647}), "2147483647"},
                    TextCase{db::Value(-7), "-7"}, TextCase{db::Value(12345.0), "12345"},
                    TextCase{db::Value(2.5), "2.5"}, TextCase{db::Value(0.1), "0.1"},
                    TextCase{db::Value(-1.0e20), "-1E+20"}, TextCase{db::Value(1.0e15), "1E+15"},
                    TextCase{db::Value(123456789012345.0), "123456789012345"},
                    TextCase{db::Value(1.0 / 3.0), "0.333333333333333"},
                    TextCase{db::Value(0.00001), "1E-05"}, TextCase{db::Value(-0.0), "0"},
                    TextCase{db::Value(QDateTime(QDate(2026, 1, 5), QTime(0, 0))), "2026/01/05"},
                    TextCase{db::Value(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5))),
                             "2026/12/13 15:04:05"},
                    // Single precision: the fewest digits that read back as the same number.
                    TextCase{db::Value(1.1F), "1.1"}, TextCase{db::Value(0.05F), "0.05"},
                    TextCase{db::Value(20.1F), "20.1"}, TextCase{db::Value(-3.0F), "-3"},
                    TextCase{db::Value(1234567.0F), "1234567"},
                    TextCase{db::Value(16777216.0F), "1.6777216E+07"},
                    TextCase{db::Value(1.0e20F), "1E+20"}, TextCase{db::Value(0.0001F), "0.0001"},
                    TextCase{db::Value(0.00001F), "1E-05"}, TextCase{db::Value(-0.0F), "0"},
                    TextCase{db::Value(true), "True"}, TextCase{db::Value(false), "False"}));

// Exact decimals (currency, decimal, numeric) from their stored or driver text.
class DecimalText : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// decimal returns an empty optional for text it refuses. Every significant digit is kept, so the
// 24 integer digits of 123456789012345678901234.5 survive, where a double would round them.
TEST_P(DecimalText, DropsSuperfluousZerosAndKeepsEveryDigit) {
    const auto value = db::Value::decimal(GetParam().first);
    ASSERT_TRUE(value.has_value()) << GetParam().first;
    EXPECT_EQ(value->toText(), GetParam().second);
}

// A sign is kept only on a nonzero result, so -0.00 gives 0 while -0.0001 keeps its minus. Leading
// zeros, a leading or trailing point and a plus sign are all accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalText,
    testing::Values(std::pair{"12.5000", "12.5"}, std::pair{"3.5", "3.5"}, std::pair{"0.0000", "0"},
                    std::pair{"-0.00", "0"}, std::pair{"100", "100"},
                    std::pair{"-0.0001", "-0.0001"}, std::pair{"007.50", "7.5"},
                    std::pair{".5", "0.5"}, std::pair{"+2.", "2"},
                    std::pair{"922337203685477.5807", "922337203685477.5807"},
                    std::pair{"123456789012345678901234.50", "123456789012345678901234.5"}));

// Each of these is refused: empty text, a sign or point alone, an exponent, two points, a leading
// blank, a currency sign and a thousands separator.
TEST(DecimalText, RefusesWhatIsNotADecimalNumber) {
    for (const char* text : {"", "-", ".", "1e5", "1.2.3", " 1", "$12.50", "1,000"})
        EXPECT_FALSE(db::Value::decimal(text).has_value()) << text;
}

// A null Value and an empty text Value differ both by isNull and by ==.
TEST(ValueKinds, NullIsToldApartFromEmptyText) {
    EXPECT_TRUE(db::Value().isNull());
    EXPECT_FALSE(db::Value("").isNull());
    EXPECT_NE(db::Value(), db::Value(""));
    EXPECT_EQ(db::Value(7).kind(), db::Value::Kind::Integer);
}

}  // namespace
