/*
 * Tests KeyedCollection<QString>: insertion order, 1-based positions, case-insensitive whole-key
 * lookup, RemoveFirst, and copies that do not share state. Failures are thrown as db::Error.
 * ErrorNumberOf turns each failure into its number so the cases can compare 457 for a duplicate
 * key, 5 for a missing key and 9 for a bad position. Filled builds a collection from literal pairs
 * in the order given.
 */
#include <gtest/gtest.h>

#include "ErrorNumber.h"
#include "common/KeyedCollection.h"
#include "db/Error.h"

namespace {

using Collection = bankdir::KeyedCollection<QString>;

using commontest::ErrorNumberOf;

// Entries are added in list order, so position n is the n-th pair. A duplicate key here would
// throw out of the helper.
Collection Filled(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Collection collection;
    for (const auto& [key, value] : entries) {
        collection.Add(key, value);
    }
    return collection;
}

TEST(KeyedCollection, KeepsInsertionOrderAndFindsKeysWhateverTheirLetterCase) {
    const Collection collection = Filled({{"b", "second"}, {"Ab", "first"}, {"12", "twelve"}});
    ASSERT_EQ(collection.Count(), 3);
    // Positions start at 1: Item(1) is the first value added.
    EXPECT_EQ(collection.Item(1), "second");
    EXPECT_EQ(collection.Item(2), "first");
    EXPECT_EQ(collection.Item(3), "twelve");
    EXPECT_EQ(collection.Item("aB"), "first");
    EXPECT_EQ(collection.Item("B"), "second");
    EXPECT_TRUE(collection.Exists("AB"));
    // Keys match whole, ignoring case: "a" does not find "Ab".
    EXPECT_FALSE(collection.Exists("a"));
    EXPECT_EQ(collection.Find("x"), nullptr);
}

TEST(KeyedCollection, AddingAHeldKeyFailsAndKeepsTheFirstValue) {
    Collection collection = Filled({{"Key", "first"}});
    // "KEY" collides with "Key" because letter case is ignored, so the second Add throws 457 and
    // the count stays at 1.
    EXPECT_EQ(ErrorNumberOf([&] { collection.Add("KEY", "second"); }), 457);
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_EQ(collection.Item("key"), "first");
}

TEST(KeyedCollection, MissingKeysAndPositionsFailWithTheirOwnNumbers) {
    const Collection collection = Filled({{"a", "1"}, {"b", "2"}});
    const struct {
        const char* what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"missing key", [&] { (void)collection.Item("c"); }, 5},
        {"position 0", [&] { (void)collection.Item(0); }, 9},
        {"position past the end", [&] { (void)collection.Item(3); }, 9},
        {"negative position", [&] { (void)collection.Item(-1); }, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;
    }
}

TEST(KeyedCollection, RemovingTheFirstShiftsPositionsAndFreesItsKey) {
    Collection collection = Filled({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    collection.RemoveFirst();
    ASSERT_EQ(collection.Count(), 2);
    EXPECT_EQ(collection.Item(1), "2");
    EXPECT_EQ(collection.Item("c"), "3");
    EXPECT_FALSE(collection.Exists("a"));

    // RemoveFirst frees its key. Re-adding it in another case appends at the end, position 3, and
    // is found again as "a".
    collection.Add("A", "again");  // the removed key may be used again
    EXPECT_EQ(collection.Item(3), "again");
    EXPECT_EQ(collection.Item("a"), "again");

    const Collection copy = collection;  // copies stand on their own
    collection.RemoveFirst();
    collection.RemoveFirst();
    collection.RemoveFirst();
    EXPECT_EQ(collection.Count(), 0);
    // RemoveFirst on an empty collection fails with the same 9 as a bad position.
    EXPECT_EQ(ErrorNumberOf([&] { collection.RemoveFirst(); }), 9);
    EXPECT_EQ(copy.Item("b"), "2");
    EXPECT_EQ(copy.Item(3), "again");
}

}  // namespace
