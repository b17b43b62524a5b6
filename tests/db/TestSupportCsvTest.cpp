// The CSV reader and writer that the database tests use to state expected table contents.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/Csv.h"
#include "support/TestServer.h"

using testsupport::CsvRow;
using testsupport::CsvTable;

namespace {

// The reader gives a field that is empty and unquoted as no value. A quoted "" gives empty text
// instead, as the NullVersusEmpty case shows.
const std::optional<QString> kNull;

// Wraps a UTF-8 literal as a present field, so that expected rows compare directly with the
// reader's optional fields.
std::optional<QString> text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct ParseCase {
    const char* name;
    QByteArray input;
    CsvTable expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ParseCase& parseCase, std::ostream* out) {
    *out << parseCase.name;
}

class CsvParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CsvParseTest, ReadsFieldsAsWritten) {
    EXPECT_EQ(testsupport::parseCsv(GetParam().input), GetParam().expected);
}

// LoneNullField shows that a blank line reads as one null field, while a line holding only ""
// reads as one empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvParseTest,
    testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"LfLines", "a,b\nc,d\n", {{text("a"), text("b")}, {text("c"), text("d")}}},
        ParseCase{"CrlfLines", "a,b\r\nc,d\r\n", {{text("a"), text("b")}, {text("c"), text("d")}}},
        ParseCase{"NoFinalLineEnd", "a,b\r\nc,d", {{text("a"), text("b")}, {text("c"), text("d")}}},
        ParseCase{"NullVersusEmpty", ",\"\",x,\n", {{kNull, text(""), text("x"), kNull}}},
        ParseCase{"LoneNullField", "\n\"\"\n", {{kNull}, {text("")}}},
        ParseCase{"QuotedComma", "\"A, B\",c\n", {{text("A, B"), text("c")}}},
        ParseCase{"DoubledQuote", "\"say \"\"hi\"\"\"\n", {{text("say \"hi\"")}}},
        ParseCase{"QuotedLineBreaks", "\"1\r\n2\n3\",x\r\n", {{text("1\r\n2\n3"), text("x")}}},
        ParseCase{"BlanksKept", "  a  , b\n", {{text("  a  "), text(" b")}}},
        ParseCase{"Utf8", "臺灣,測試\n", {{text("臺灣"), text("測試")}}}),
    [](const testing::TestParamInfo<ParseCase>& testCase) { return testCase.param.name; });

// Each input breaks quoting in its own way: a quote never closed, text after a closing quote, and
// a quote inside an unquoted field.
TEST(CsvParse, RejectsBrokenQuoting) {
    for (const char* input : {"\"open", "\"a\"b,c\n", "a\"b\n"}) {
        EXPECT_THROW(testsupport::parseCsv(input), std::runtime_error) << input;
    }
}

// The table holds each thing the writer must protect: a null beside empty text, quotes, a comma, a
// CRLF inside a field, padded non-ASCII text and a row of one null field. The round trip therefore
// proves that each of them survives.
TEST(CsvWrite, ReadsBackWhatItWrote) {
    const CsvTable table{{text("BA_NO"), text("BA_NAME")},
                         {kNull, text("")},
                         {text("O'Neil \"Bank\", West"), text("line\r\nbreak")},
                         {text("  臺灣  "), kNull},
                         {kNull}};
    EXPECT_EQ(testsupport::parseCsv(testsupport::writeCsv(table)), table);
}

// The expected content of ABANKING.mdb, with the special rows tests/data/README.md lists.
class AbankingFixture : public testing::Test {
  protected:
    // Reads the file once for the whole suite into the static table_, which every test below only
    // reads.
    static void SetUpTestSuite() {
        table_ = testsupport::readCsvFile(testsupport::testDataPath("ABANKING.csv"));
    }

    // Returns the first row whose first field equals code. It throws rather than return nothing,
    // so a lookup of an absent code fails its test.
    static const CsvRow& rowWithCode(const char* code) {
        for (const CsvRow& row : table_) {
            if (row[0] == text(code)) return row;
        }
        throw std::runtime_error(std::string("no row with BA_NO ") + code);
    }

    static inline CsvTable table_;
};

// The 4001 rows are the header plus 4000 data rows, so table_[1] is the first data row.
TEST_F(AbankingFixture, HasHeaderAnd4000RowsOfFiveFields) {
    ASSERT_EQ(table_.size(), 4001u);
    EXPECT_EQ(table_[0], (CsvRow{text("BA_NO"), text("BA_NAME"), text("AT_ENAME"), text("AT_DCR"),
                                 text("AT_DOC")}));
    for (const CsvRow& row : table_) ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(table_[1][0], text("0040037"));
    EXPECT_EQ(table_[3997][0], text("2661540"));
}

// Only the twelve listed codes may have a null outside BA_NO, and only rows 3998 to 4000 may lack
// BA_NO. A total of 15 is therefore reached only if every listed code is null in its column and
// each of those three rows lacks its BA_NO.
TEST_F(AbankingFixture, NullsWhereListedAndNoEmptyText) {
    const std::map<QString, std::size_t> nullColumnByCode{
        {"0420773", 1}, {"0512236", 1}, {"1051624", 1}, {"0660185", 2},
        {"1220521", 2}, {"1350376", 2}, {"1052292", 3}, {"1150401", 3},
        {"1350436", 3}, {"0660147", 4}, {"2400396", 4}, {"2661286", 4}};
    std::size_t nullCount = 0;
    for (std::size_t i = 1; i < table_.size(); ++i) {
        const CsvRow& row = table_[i];
        for (std::size_t column = 0; column < row.size(); ++column) {
            EXPECT_NE(row[column], text("")) << "row " << i;
            if (row[column]) continue;
            ++nullCount;
            if (column == 0) {
                EXPECT_GE(i, 3998u);
                EXPECT_TRUE(row[1]->endsWith(QString::fromUtf8("籌備處")));
            } else {
                // A null BA_NO cannot be looked up in the map, so a second null on such a row
                // fails here. at() throws for a null in any row whose code is not listed, which
                // also fails the test.
                ASSERT_TRUE(row[0]) << "row " << i;
                EXPECT_EQ(nullColumnByCode.at(*row[0]), column) << row[0]->toStdString();
            }
        }
    }
    EXPECT_EQ(nullCount, 15u);
}

TEST_F(AbankingFixture, KeepsAwkwardTextExactly) {
    EXPECT_EQ(rowWithCode("1941267")[1], text("  東海測試銀行樹林分行  "));
    EXPECT_EQ(rowWithCode("1310058")[2], text("O'Neil Bank Business Dept."));
    EXPECT_EQ(rowWithCode("0913973")[2],
              text("Lucky Star Test Fishermen Association, West Dali Office"));
    EXPECT_EQ(rowWithCode("0291854")[2],
              text("Cornerstone Test Fishermen Association \"Taitung\" Office"));
    // QString sizes count UTF-16 code units, so 60 and 120 are lengths in QChars.
    EXPECT_EQ(rowWithCode("2161053")[1]->size(), 60);
    EXPECT_EQ(rowWithCode("2161053")[2]->size(), 120);
}

}  // namespace
