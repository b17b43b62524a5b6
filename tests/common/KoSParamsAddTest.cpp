/*
 * Tests KoSParams::Add and KoSParams::Item. Add takes a number, a key, a type code and an optional
 * pointer to the value. It trims and upper-cases the type, trims the caller's value in place, and
 * returns the new parameter. Add reports a duplicate key by throwing. Item, by contrast, reports a
 * failed lookup in a message box, which MessageBoxRecorder captures, and returns null. This pair
 * of tests shows the two failure styles side by side.
 */
#include <gtest/gtest.h>

#include "MessageBoxRecorder.h"
#include "common/KoSParams.h"
#include "db/Error.h"

namespace {

TEST(KoSParamsAdd, CleansTypeAndValueAndHandsBackTheTrimmedValue) {
    KoSParams params;
    QString value = "  5  ";
    // The type " n " is trimmed and upper-cased to "N", and the string behind the value pointer is
    // trimmed in place to "5".
    const auto param = params.Add("12", "12", " n ", &value);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(value, "5");
    EXPECT_EQ(param->SysNo(), "12");
    EXPECT_EQ(param->SysType(), "N");
    EXPECT_EQ(param->Value(), "5");

    QString date = " 2026-1-5 ";
    // The upper-casing happens before the value is assigned, so "d" already counts as the date
    // code and the value is normalised.
    EXPECT_EQ(params.Add("13", "13", "d", &date)->Value(), "2026/01/05");  // "d" becomes "D"
    EXPECT_EQ(params.Add("14", "14", "L")->Value(), "");                   // no value given
    EXPECT_EQ(params.Count(), 3);
}

TEST(KoSParamsAdd, EmptyNumberOrKeyAddsNothingAndAHeldKeyFailsKeepingTheFirst) {
    KoSParams params;
    // An empty number or an empty key adds nothing and returns nullptr.
    EXPECT_EQ(params.Add("", "1", "N"), nullptr);
    EXPECT_EQ(params.Add("1", "", "N"), nullptr);
    EXPECT_EQ(params.Count(), 0);

    const auto first = params.Add("7", "Seven", "N");
    try {
        params.Add("8", "SEVEN", "N");
        ADD_FAILURE() << "a held key was added again";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.number(), 457);
    }
    EXPECT_EQ(params.Count(), 1);
    commontest::MessageBoxRecorder boxes;
    EXPECT_EQ(params.Item("seven"), first);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(KoSParamsItem, HandsOutTheHeldObjectAndShowsTheErrorWhenNoneIsHeld) {
    KoSParams params;
    params.Add("1", "1", "N");
    const auto second = params.Add("2", "2", "N");
    commontest::MessageBoxRecorder boxes;

    // Item hands out the held object itself, so a change made through it is seen through the
    // pointer Add returned.
    params.Item("2")->SetValue("changed");
    EXPECT_EQ(second->Value(), "changed");
    EXPECT_EQ(params.Item(2), second);
    ASSERT_TRUE(boxes.boxes.empty());

    EXPECT_EQ(params.Item("3"), nullptr);
    EXPECT_EQ(params.Item(0), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // Each box text is the error number, a CR LF, then the description: 5 for a missing key, 9 for
    // position 0.
    EXPECT_EQ(boxes.boxes[0].text, "5\r\nInvalid procedure call or argument");
    EXPECT_EQ(boxes.boxes[1].text, "9\r\nSubscript out of range");
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.flags, bankdir::vbExclamation | bankdir::vbOKOnly);
        EXPECT_EQ(box.title, "KosysParams");
    }
}

}  // namespace
