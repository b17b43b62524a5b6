/*
 * Checks how db::ConnectionString reads and writes connection text and how
 * db::quoteConnectionValue quotes one value. Keys are found whatever their case and lose the
 * blanks around them, while a value keeps its own blanks. Braces keep a value whole, with "}}"
 * inside them read as one '}'. Writing back quotes only the values that need it, so each written
 * value parses back to itself.
 */
#include <gtest/gtest.h>

#include "db/ConnectionString.h"

namespace {

// The blank before "Pwd" and "Database" is dropped from the key, yet pairs() keeps each key's own
// spelling, so pairs()[3] is "Pwd". An absent key such as "Port" gives empty text rather than
// failing.
TEST(ConnectionString, FindsKeysWithoutRegardToCaseAndTrimsBlanksAroundThem) {
    const auto parsed = db::ConnectionString::parse(
        "Driver={SQL Server};Server=HOST;Uid=KOSQW; Pwd=secret; Database=QWKO50S0001");
    EXPECT_EQ(parsed.value("driver"), "SQL Server");
    EXPECT_EQ(parsed.value("PWD"), "secret");
    EXPECT_EQ(parsed.value("database"), "QWKO50S0001");
    EXPECT_EQ(parsed.pairs().size(), 5u);
    EXPECT_EQ(parsed.pairs()[3].key, "Pwd");
    EXPECT_FALSE(parsed.contains("Port"));
    EXPECT_EQ(parsed.value("Port"), "");
}

// Inside braces a ';' does not end the value and "}}" is one '}', so "{pa;ss}}word}" reads as
// pa;ss}word. The "Server=elsewhere" inside the braced Database value does not replace Server=a,
// and there are still three pairs.
TEST(ConnectionString, KeepsBracedValuesWhole) {
    const auto parsed =
        db::ConnectionString::parse("Server=a;Pwd={pa;ss}}word};Database={0001;Server=elsewhere}");
    EXPECT_EQ(parsed.value("Pwd"), "pa;ss}word");
    EXPECT_EQ(parsed.value("Database"), "0001;Server=elsewhere");
    EXPECT_EQ(parsed.value("Server"), "a");
    EXPECT_EQ(parsed.pairs().size(), 3u);
}

TEST(ConnectionString, WritesBackTrimmedKeysAndQuotedValues) {
    const auto parsed = db::ConnectionString::parse(
        "Driver={SQL Server};Server=;Uid=KOSQW; Pwd={a;b}; Database= QW");
    // The empty Server value stays empty and unbraced. The value " QW" keeps its leading blank, so
    // it is written back in braces; "{a;b}" is braced again because of its ';'.
    EXPECT_EQ(parsed.toText(), "Driver={SQL Server};Server=;Uid=KOSQW;Pwd={a;b};Database={ QW}");
}

TEST(ConnectionString, AccessProviderKeysAreRead) {
    const auto parsed = db::ConnectionString::parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/tool/ABANKING.mdb;Persist Security "
        "Info=False");
    EXPECT_EQ(parsed.value("data source"), "/opt/tool/ABANKING.mdb");
    EXPECT_EQ(parsed.value("Persist Security Info"), "False");
}

// A value is braced only if it holds ';' or '}', starts with '{', or starts or ends with a blank.
// A blank inside, as in "my server", and the empty value are written as they are.
TEST(QuoteConnectionValue, QuotesOnlyValuesThatCouldEndOrAddAKey) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"QWKO500001", "QWKO500001"},
        {"", ""},
        {"my server", "my server"},
        {"0001;Server=elsewhere", "{0001;Server=elsewhere}"},
        {"a}b", "{a}}b}"},
        {"{x", "{{x}"},
        {" lead", "{ lead}"},
        {"trail ", "{trail }"},
    };
    for (const auto& c : cases) {
        const QString written = db::quoteConnectionValue(c.value);
        EXPECT_EQ(written, c.written) << c.value;
        // What is written always reads back as the value itself.
        EXPECT_EQ(db::ConnectionString::parse("Pwd=" + written + ";Database=D").value("Pwd"),
                  c.value);
    }
}

}  // namespace
