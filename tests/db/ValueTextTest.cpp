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
                             "2026/12/13 15:04:05"}));

TEST(ValueKinds, NullIsToldApartFromEmptyText) {
    EXPECT_TRUE(db::Value().isNull());
    EXPECT_FALSE(db::Value("").isNull());
    EXPECT_NE(db::Value(), db::Value(""));
    EXPECT_EQ(db::Value(7).kind(), db::Value::Kind::Integer);
}

}  // namespace
