/*
 * Checks CompanyDatabaseName on pairs of kind and key: T and S in either case, with spaces around
 * kind or key dropped, give a name built from the key, while any other kind, a tab-led one
 * included, gives none.
 */
#include <gtest/gtest.h>

#include "update/CompanyDatabase.h"

namespace {

TEST(CompanyDatabaseName, FollowsTheKindAndKeepsTheKeyAsStored) {
    const struct {
        const char* kind;
        const char* key;
        const char* database;  // nullptr: no database
    } cases[] = {
        {"T", "0001", "QWKO500001"},      {"t", "0001", "QWKO500001"}, {"S", "0001", "SQWKO500001"},
        {" s ", " 0001 ", "SQWKO500001"}, {"T", "", "QWKO50"},         {"T", "a b", "QWKO50a b"},
        {"X", "0001", nullptr},           {"", "0001", nullptr},       {"TS", "0001", nullptr},
        {"\tT", "0001", nullptr},
    };
    for (const auto& c : cases) {
        const auto name = bankdir::CompanyDatabaseName(c.kind, c.key);
        // A null expectation demands an empty optional; otherwise the name must match exactly.
        if (c.database == nullptr) {
            EXPECT_FALSE(name.has_value()) << c.kind;
        } else {
            ASSERT_TRUE(name.has_value()) << c.kind;
            EXPECT_EQ(*name, c.database);
        }
    }
}

}  // namespace
