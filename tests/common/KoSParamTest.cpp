/*
 * Tests KoSParam, a parameter whose stored value depends on its type code. Under the upper-case
 * code "D", assigning a value keeps only a valid calendar date, written as yyyy/MM/dd, and
 * anything else becomes empty. DValue converts the value by type code: "L" to a bool, "I" and "N"
 * to a double, and any other code to text. The helper Param sets the type before the value; that
 * order is what triggers the date rule.
 */
#include <gtest/gtest.h>

#include "common/KoSParam.h"

namespace {

// The type is set first on purpose: the date rule is applied when the value is assigned, so
// setting them the other way round stores the raw text.
KoSParam Param(const QString& type, const QString& value) {
    KoSParam param;
    param.SetSysType(type);
    param.SetValue(value);
    return param;
}

TEST(KoSParam, TheDateTypeStoresDatesAsYearMonthDayAndAnythingElseAsEmpty) {
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"2026-1-5", "2026/01/05"},
        {"2026/1/5", "2026/01/05"},
        {"2026-01-05", "2026/01/05"},
        {" 2026/12/31 ", "2026/12/31"},
        {"2026/1/5 13:45", "2026/01/05"},
        {"2026/1/5 13:45:59", "2026/01/05"},
        {"2024/2/29", "2024/02/29"},
        {"2026/2/29", ""},
        {"2026/13/1", ""},
        {"2026/1-5", ""},
        {"2026/1/5 25:00", ""},
        {"next week", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Param("D", c.text).Value(), c.stored) << '"' << c.text << '"';
    }
}

TEST(KoSParam, OnlyTheStoredUpperCaseDateCodeAppliesTheDateRule) {
    // A lower-case "d" is not the date code, and "N" keeps even the surrounding spaces.
    EXPECT_EQ(Param("d", "2026-1-5").Value(), "2026-1-5");
    EXPECT_EQ(Param("N", " 2026-1-5 ").Value(), " 2026-1-5 ");

    KoSParam valueFirst;
    valueFirst.SetValue("2026-1-5");
    valueFirst.SetSysType("D");
    EXPECT_EQ(valueFirst.Value(), "2026-1-5");
    // DValue applies the date normalisation to a raw value, even though the stored Value still
    // reads "2026-1-5".
    EXPECT_EQ(std::get<QString>(valueFirst.DValue()), "2026/01/05");

    KoSParam notADate;
    notADate.SetValue("soon");
    notADate.SetSysType("D");
    // Under "D", DValue gives back text that is not a date unchanged, whereas assigning it after
    // the type would have stored empty.
    EXPECT_EQ(std::get<QString>(notADate.DValue()), "soon");
}

TEST(KoSParam, DValueReadsTheValueByItsTypeCode) {
    using Typed = KoSParam::TypedValue;
    const struct {
        const char* type;
        const char* value;
        Typed expected;
    } cases[] = {
        {"L", "0", false},
        {"L", "", true},
        {"L", "00", true},
        {"L", "1", true},
        {"L", "false", true},
        {"L", " 0", true},
        {"I", "7", 7.0},
        {"I", "abc", 0.0},
        {"I", "12.5abc", 12.5},
        {"N", "1,234", 1.0},
        {"N", "", 0.0},
        {"D", "2026/01/05", QString("2026/01/05")},
        {"D", "", QString()},
        {"", "text", QString("text")},
        {"X", " 5 ", QString(" 5 ")},
        {"l", "0", QString("0")},  // lower case is another code
    };
    for (const auto& c : cases) {
        const KoSParam param = Param(c.type, c.value);
        EXPECT_EQ(param.DValue(), c.expected) << c.type << " \"" << c.value << '"';
    }
}

}  // namespace
