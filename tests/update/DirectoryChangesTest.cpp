#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "db/Error.h"
#include "update/DirectoryChanges.h"

namespace {

using Rows = std::vector<std::vector<const char*>>;

db::Row ToRow(const std::vector<const char*>& texts, db::Row row = {}) {
    for (const char* text : texts) row.push_back(text == nullptr ? db::Value() : db::Value(text));
    return row;
}

// A company's table as the server gives it: lower-case names, an extra column first.
db::RowSet Company(const Rows& rows) {
    db::RowSet table;
    table.columns = {"at_id", "ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};
    for (const auto& row : rows) table.rows.push_back(ToRow(row, {db::Value(7)}));
    return table;
}

std::vector<db::Row> Directory(const Rows& rows) {
    std::vector<db::Row> directory;
    for (const auto& row : rows) directory.push_back(ToRow(row));
    return directory;
}

TEST(DirectoryChanges, RowsAreComparedByCodeAndWithoutOneAsWholeRows) {
    const struct {
        const char* name;
        Rows current;
        Rows incoming;
        long added, removed, changed;
    } cases[] = {
        {"same", {{"1", "a", "b", "c", "d"}}, {{"1", "a", "b", "c", "d"}}, 0, 0, 0},
        {"a column differs", {{"1", "a", "b", "c", "d"}}, {{"1", "a", "b", "c", "x"}}, 0, 0, 1},
        // The replacement writes empty text where the company had NULL: a change as stored.
        {"null is not empty text",
         {{"1", "a", nullptr, "c", "d"}},
         {{"1", "a", "", "c", "d"}},
         0,
         0,
         1},
        {"new and gone codes", {{"1", "a", "", "", ""}}, {{"2", "a", "", "", ""}}, 1, 1, 0},
        {"empty table", {}, {{"1", "", "", "", ""}, {"2", "", "", "", ""}}, 2, 0, 0},
        {"no code, same row",
         {{"", "籌備處", "", "", ""}},
         {{nullptr, "籌備處", "", "", ""}},
         0,
         0,
         0},
        {"no code, other row",
         {{"", "籌備處", "", "", ""}},
         {{"", "籌備處二", "", "", ""}},
         1,
         1,
         0},
        // A code twice on one side: its rows are whole rows on both sides.
        {"repeated code",
         {{"1", "a", "", "", ""}, {"1", "b", "", "", ""}},
         {{"1", "a", "", "", ""}},
         0,
         1,
         0},
        {"repeated code, other text",
         {{"1", "a", "", "", ""}},
         {{"1", "x", "", "", ""}, {"1", "y", "", "", ""}},
         2,
         1,
         0},
    };
    for (const auto& c : cases) {
        const bankdir::DirectoryChanges changes =
            bankdir::CompareDirectories(Company(c.current), Directory(c.incoming), "T");
        EXPECT_EQ(changes.added, c.added) << c.name;
        EXPECT_EQ(changes.removed, c.removed) << c.name;
        EXPECT_EQ(changes.changed, c.changed) << c.name;
    }
}

TEST(DirectoryChanges, ATableWithoutACopiedColumnIsNamed) {
    db::RowSet table;
    table.columns = {"ba_no", "ba_name"};
    try {
        bankdir::CompareDirectories(table, {}, "QWKO500001.dbo.abanking");
        FAIL() << "compared";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), "The table QWKO500001.dbo.abanking has no column AT_ENAME.");
    }
}

// A char(n) column's padding is no change, a number column compares by value.
TEST(DirectoryChanges, ColumnsCompareAsTheServerStoresThem) {
    db::RowSet company;
    company.columns = {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};
    using Storage = db::ColumnStorage;
    company.storage = {Storage::FixedWidthText, Storage::FixedWidthText, Storage::Plain,
                       Storage::Decimal, Storage::Plain};
    company.rows = {{db::Value("0040037   "), db::Value("a    "), db::Value(7), db::Value("12.5"),
                     db::Value("x")},
                    {db::Value("0040058   "), db::Value("b    "), db::Value(8), db::Value("1"),
                     db::Value("y")}};
    const bankdir::DirectoryChanges changes = bankdir::CompareDirectories(
        company,
        Directory({{"0040037", "a", "007", "12.50", "x"}, {"0040058", "b ", "8", "2", "y"}}), "T");
    EXPECT_EQ(changes.added, 0);
    EXPECT_EQ(changes.removed, 0);
    EXPECT_EQ(changes.changed, 1);  // 0040058's AT_DCR: 1 becomes 2
}

// A char(n) code column pads an empty code with blanks: those rows still compare as rows
// without a code, so a preview right after a run changes nothing.
TEST(DirectoryChanges, ABlankPaddedCodeIsNoCode) {
    db::RowSet company;
    company.columns = {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};
    company.storage.assign(5, db::ColumnStorage::FixedWidthText);
    company.rows = {
        {db::Value("          "), db::Value("籌備處"), db::Value(""), db::Value(""), db::Value("")},
        {db::Value("0040037   "), db::Value("a"), db::Value(""), db::Value(""), db::Value("")}};
    const bankdir::DirectoryChanges changes = bankdir::CompareDirectories(
        company, Directory({{"", "籌備處", "", "", ""}, {"0040037", "a", "", "", ""}}), "T");
    EXPECT_EQ(changes.added, 0);
    EXPECT_EQ(changes.removed, 0);
    EXPECT_EQ(changes.changed, 0);
}

// Workers of a parallel run compare their companies with one prepared directory at the same
// time; the race check runs this under helgrind (tests/race/race-check.sh), which reports any
// write to what they share, also one inside a const call.
TEST(DirectoryChanges, WorkersCompareWithOneSharedDirectory) {
    const bankdir::IncomingDirectory incoming(
        Directory({{"1", "a", "", "c", "d"}, {"2", "b", "", "", ""}, {"", "x", "", "", ""}}));
    db::RowSet padded = Company({{"1", "a    ", nullptr, "c", "d"}, {"3", "z", "", "", ""}});
    padded.storage.assign(static_cast<std::size_t>(padded.columns.size()),
                          db::ColumnStorage::FixedWidthText);
    const db::RowSet plain = Company({{"1", "a", "", "c", "x"}, {"", "x", "", "", ""}});

    std::latch start(2);
    bankdir::DirectoryChanges fromPadded;
    bankdir::DirectoryChanges fromPlain;
    std::thread first([&] {
        start.arrive_and_wait();
        fromPadded = bankdir::CompareDirectories(padded, incoming, "T");
    });
    std::thread second([&] {
        start.arrive_and_wait();
        fromPlain = bankdir::CompareDirectories(plain, incoming, "T");
    });
    first.join();
    second.join();

    EXPECT_EQ(fromPlain.changed, 1);
    EXPECT_EQ(fromPlain.added, 1);
    EXPECT_EQ(fromPadded.added, 2);
    EXPECT_EQ(fromPadded.removed, 1);
}

}  // namespace
