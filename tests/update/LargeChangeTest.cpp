// The banks a company's directory shares with the new one tell a source that rewrites it
// wholesale (columns swapped, emptied or read from the wrong place) from a month's changes.
#include <gtest/gtest.h>

#include "update/DirectoryChanges.h"
#include "update/LargeChange.h"

namespace {

using Rows = std::vector<std::vector<const char*>>;

db::RowSet Company(const Rows& rows) {
    db::RowSet table;
    table.columns = {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"};
    for (const auto& row : rows) {
        db::Row values;
        for (const char* text : row)
            values.push_back(text == nullptr ? db::Value() : db::Value(text));
        table.rows.push_back(std::move(values));
    }
    return table;
}

std::vector<db::Row> Directory(const Rows& rows) {
    return Company(rows).rows;
}

// Four banks as a company holds them.
const Rows kBanks = {{"1", "甲銀行", "Bank A", "臺北市", "02-1"},
                     {"2", "乙銀行", "Bank B", "臺中市", nullptr},
                     {"3", "丙銀行", "Bank C", "臺南市", nullptr},
                     {"4", "丁銀行", "Bank D", "高雄市", nullptr}};

TEST(LargeChange, IsJudgedOnTheBanksBothDirectoriesHold) {
    const struct {
        const char* name;
        Rows current;
        Rows incoming;
        const char* verdict;  // nullptr: replaced as any other
    } cases[] = {
        {"same", kBanks, kBanks, nullptr},
        {"a month's changes",
         kBanks,
         {{"1", "甲銀行", "Bank A", "新北市", "02-1"},
          {"2", "乙銀行", "Bank B", "臺中市", ""},
          {"3", "丙銀行", "Bank C", "臺南市", ""},
          {"5", "戊銀行", "Bank E", "花蓮縣", ""}},
         nullptr},
        {"half changed is not more than half",
         kBanks,
         {{"1", "甲", "Bank A", "臺北市", "02-1"},
          {"2", "乙", "Bank B", "臺中市", nullptr},
          {"3", "丙銀行", "Bank C", "臺南市", nullptr},
          {"4", "丁銀行", "Bank D", "高雄市", nullptr}},
         nullptr},
        {"most changed",
         kBanks,
         {{"1", "甲", "Bank A", "臺北市", "02-1"},
          {"2", "乙", "Bank B", "臺中市", nullptr},
          {"3", "丙", "Bank C", "臺南市", nullptr},
          {"4", "丁銀行", "Bank D", "高雄市", nullptr}},
         "3 of 4 banks would change their BA_NAME"},
        {"name and city swapped",
         kBanks,
         {{"1", "臺北市", "Bank A", "甲銀行", "02-1"},
          {"2", "臺中市", "Bank B", "乙銀行", nullptr},
          {"3", "臺南市", "Bank C", "丙銀行", nullptr},
          {"4", "高雄市", "Bank D", "丁銀行", nullptr}},
         "4 of 4 banks would change their BA_NAME and AT_DCR"},
        // One bank had a phone code: a few changes, but the column is gone for every bank.
        {"a column emptied",
         kBanks,
         {{"1", "甲銀行", "Bank A", "臺北市", "  "},
          {"2", "乙銀行", "Bank B", "臺中市", ""},
          {"3", "丙銀行", "Bank C", "臺南市", ""},
          {"4", "丁銀行", "Bank D", "高雄市", ""}},
         "AT_DOC would be empty for all 4 banks, of which 1 has one now"},
        {"a column read from the code's place",
         kBanks,
         {{"1", "甲銀行", "Bank A", "1", "02-1"},
          {"2", "乙銀行", "Bank B", "2", nullptr},
          {"3", "丙銀行", "Bank C", "3", nullptr},
          {"4", "丁銀行", "Bank D", "4", nullptr}},
         "AT_DCR would equal BA_NO for all 4 banks"},
        {"columns equal already",
         {{"1", "甲", "甲", "", ""}, {"2", "乙", "乙", "", ""}},
         {{"1", "甲", "甲", "", ""}, {"2", "乙", "乙", "", ""}},
         nullptr},
        // NULL becomes empty text in every copy: no rewrite of a column nobody filled.
        {"nulls written as empty text",
         {{"1", "甲", nullptr, nullptr, nullptr}, {"2", "乙", nullptr, nullptr, nullptr}},
         {{"1", "甲", "", "", ""}, {"2", "乙", "", "", ""}},
         nullptr},
        // The codes read from the names' place: no bank is shared, yet the names are there.
        {"codes swapped with names",
         kBanks,
         {{"甲銀行", "1", "Bank A", "臺北市", "02-1"},
          {"乙銀行", "2", "Bank B", "臺中市", ""},
          {"丙銀行", "3", "Bank C", "臺南市", ""},
          {"丁銀行", "4", "Bank D", "高雄市", ""}},
         "BA_NO would hold what BA_NAME holds now, for 4 of 4 banks"},
        {"no shared code",
         kBanks,
         {{"7", "臺北市", "Bank A", "甲銀行", ""}, {"8", "臺中市", "Bank B", "乙銀行", ""}},
         nullptr},
        // A code twice on one side names no one bank: its rows are compared whole.
        {"repeated codes",
         {{"1", "甲", "", "", ""}, {"1", "乙", "", "", ""}},
         {{"1", "x", "", "", ""}, {"1", "y", "", "", ""}},
         nullptr},
        {"an empty company", {}, kBanks, nullptr},
    };
    for (const auto& c : cases) {
        const bankdir::DirectoryChanges changes =
            bankdir::CompareDirectories(Company(c.current), Directory(c.incoming), "T");
        const std::optional<QString> verdict = bankdir::LargeChange(changes.shared);
        if (c.verdict == nullptr)
            EXPECT_FALSE(verdict.has_value()) << c.name << ": " << verdict->toStdString();
        else
            EXPECT_TRUE(verdict && verdict->contains(QString::fromUtf8(c.verdict)))
                << c.name << ": " << verdict.value_or("nothing").toStdString();
    }
}

// Counts are written as an operator reads them, and char(n) padding is no change.
TEST(LargeChange, CountsThousandsAndComparesAsTheServerStores) {
    db::RowSet company = Company({});
    company.storage.assign(5, db::ColumnStorage::FixedWidthText);
    Rows swapped;
    std::vector<QByteArray> texts;
    texts.reserve(4000 * 2);
    for (int i = 0; i < 4000; ++i) {
        const QByteArray code = QByteArray::number(1000000 + i);
        company.rows.push_back({db::Value(QString(code + "   ")), db::Value("銀行    "),
                                db::Value("Bank"), db::Value("市  "), db::Value("")});
        texts.push_back(code);
    }
    Rows same;
    for (const QByteArray& code : texts) {
        same.push_back({code.constData(), "銀行", "Bank", "市", ""});
        swapped.push_back({code.constData(), "市", "Bank", "銀行", ""});
    }
    const auto verdict = [&](const Rows& incoming) {
        return bankdir::LargeChange(
            bankdir::CompareDirectories(company, Directory(incoming), "T").shared);
    };
    EXPECT_FALSE(verdict(same).has_value());
    EXPECT_EQ(verdict(swapped).value_or("nothing"),
              "4,000 of 4,000 banks would change their BA_NAME and AT_DCR");
}

}  // namespace
