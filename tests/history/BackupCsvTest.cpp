/*
 * Tests the backup CSV form by writing tables with WriteBackupCsv and reading the text back with
 * ReadBackupCsv. One test pins the exact written text, others check that every value type comes
 * back equal, including quotes, line breaks, non-ASCII text, integer and floating-point extremes,
 * nulls and large byte fields. The last test feeds damaged text and expects a db::Error whose
 * description begins with the line number and the reason. awkwardTable gathers the hardest values
 * so that one round trip covers them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/BackupCsv.h"

namespace {

using bankdir::ReadBackupCsv;
using bankdir::WriteBackupCsv;

db::RowSet Table(QStringList columns, std::vector<db::Row> rows) {
    db::RowSet table;
    table.columns = std::move(columns);
    table.rows = std::move(rows);
    return table;
}

// Text such as "true", "123", "-0.5" and "" stays text here, so the reader must rely on quoting
// and not on how a value looks. A null sits beside the empty string so the two are told apart.
db::RowSet awkwardTable() {
    // 7 ms must be written as ".007". A date-time one digit short is refused below, so the padding
    // matters.
    const QDateTime moment(QDate(2024, 2, 29), QTime(23, 59, 58, 7));
    return Table(
        {"ba_no", "ba_name", "at_count", "at_rate", "at_date", "at_open"},
        {
            {"0040037", "臺灣測試銀行營業部", std::int64_t{7}, 0.1, moment, db::Value(true)},
            {"", "O\"Neil, \"Ltd\"\r\nline two", std::numeric_limits<std::int64_t>::min(), 2.0,
             QDateTime(QDate(1900, 1, 1), QTime(0, 0)), db::Value(false)},
            {db::Value(), "  blanks  ", std::numeric_limits<std::int64_t>::max(), -1e-300,
             db::Value(), db::Value()},
            {"123", "true", std::int64_t{-42}, std::numeric_limits<double>::infinity(), "", "-0.5"},
        });
}

TEST(BackupCsv, WritesTheDocumentedForm) {
    const db::RowSet table = Table({"BA_NO", "AT_DOC", "N", "R", "D"},
                                   {{db::Value(), "", std::int64_t{-42}, 2.0,
                                     QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678))},
                                    {"O\"Neil", "a,b", std::int64_t{0}, 0.1, db::Value()}});
    // Column names and text are always quoted, with inner quotes doubled. A null is an empty
    // unquoted field, while an empty text is "". Integers and date-times are bare, and 2.0 keeps
    // its ".0" so it reads back as a real and not an integer. Every line ends in CRLF.
    EXPECT_EQ(WriteBackupCsv(table),
              "\"BA_NO\",\"AT_DOC\",\"N\",\"R\",\"D\"\r\n"
              ",\"\",-42,2.0,2024-01-02T03:04:05.678\r\n"
              "\"O\"\"Neil\",\"a,b\",0,0.1,\r\n");
}

TEST(BackupCsv, EveryValueReadsBackExactly) {
    const db::RowSet table = awkwardTable();
    const db::RowSet back = ReadBackupCsv(WriteBackupCsv(table));
    EXPECT_EQ(back.columns, table.columns);
    ASSERT_EQ(back.rows.size(), table.rows.size());
    // The test compares cell by cell, so a failure names the row, the column and the value's text.
    for (std::size_t row = 0; row < table.rows.size(); ++row)
        for (std::size_t column = 0; column < table.rows[row].size(); ++column)
            EXPECT_EQ(back.rows[row][column], table.rows[row][column])
                << "row " << row << ", column " << column << ": "
                << table.rows[row][column].toText().toStdString();
}

TEST(BackupCsv, ExtremeFloatingPointValuesReadBackBitForBit) {
    const double values[] = {0.1 + 0.2, 5e-324, 1.7976931348623157e308, -0.0,
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        const db::RowSet back = ReadBackupCsv(WriteBackupCsv(Table({"r"}, {{value}})));
        ASSERT_NE(back.rows[0][0].real(), nullptr) << value;
        EXPECT_EQ(std::signbit(*back.rows[0][0].real()), std::signbit(value)) << value;
        EXPECT_EQ(*back.rows[0][0].real(), value);
    }
    // NaN never compares equal, so only isnan is checked.
    const db::RowSet nan = ReadBackupCsv(WriteBackupCsv(Table({"r"}, {{std::nan("")}})));
    ASSERT_NE(nan.rows[0][0].real(), nullptr);
    EXPECT_TRUE(std::isnan(*nan.rows[0][0].real()));
    // A single-precision number comes back as the double holding exactly its value.
    const db::RowSet single = ReadBackupCsv(WriteBackupCsv(Table({"r"}, {{db::Value(0.1F)}})));
    ASSERT_NE(single.rows[0][0].real(), nullptr);
    EXPECT_EQ(*single.rows[0][0].real(), static_cast<double>(0.1F));
}

// Bytes of every size read back, also far past where a pattern over the whole field gives up.
TEST(BackupCsv, BytesOfAnySizeReadBack) {
    std::mt19937 random(25);
    // The fixed seed makes the random bytes the same on every run. Sizes run from 0 up to 4 MiB.
    for (const qsizetype size : {0, 1, 21844, 21845, 32 * 1024, 100 * 1000, 4 * 1024 * 1024}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& byte : bytes) byte = static_cast<char>(random());
        const db::RowSet table = Table({"b", "n"}, {{db::Value(bytes), std::int64_t{size}}});
        const db::RowSet back = ReadBackupCsv(WriteBackupCsv(table));
        ASSERT_EQ(back.rows.size(), 1u);
        ASSERT_NE(back.rows[0][0].bytes(), nullptr) << size;
        EXPECT_TRUE(*back.rows[0][0].bytes() == bytes) << size;
        // The integer after the byte field must still read correctly, which shows the end of a
        // long byte field is found.
        EXPECT_EQ(back.rows[0][1], table.rows[0][1]);
    }
}

TEST(BackupCsv, AcceptsLineFeedLineEndsAndATableWithoutRows) {
    // Bare LF line ends are accepted on reading. The quoted "x" comes back as text and the bare 1
    // as an int64.
    const db::RowSet back = ReadBackupCsv("\"a\",\"b\"\n\"x\",1\n");
    EXPECT_EQ(back.rows, (std::vector<db::Row>{{"x", std::int64_t{1}}}));
    // A file holding only the header line gives zero rows, not an error.
    EXPECT_TRUE(ReadBackupCsv(WriteBackupCsv(Table({"a"}, {}))).rows.empty());
}

TEST(BackupCsv, DamagedTextIsRefusedSayingWhereAndWhy) {
    const struct {
        const char* name;
        QByteArray text;
        const char* message;
    } cases[] = {
        {"empty file", "", "line 1: the header line of column names is missing"},
        {"not UTF-8", "\"a\"\r\n\"\xff\xfe\"\r\n", "it is not UTF-8 text"},
        {"cut in a quoted field", "\"a\",\"b\"\r\n\"x\",\"cut",
         "line 2: a quoted field is not closed"},
        {"cut after a field", "\"a\",\"b\"\r\n\"x\",1",
         "line 2: the file ends in the middle of a row"},
        {"too few fields", "\"a\",\"b\"\r\n\"x\"\r\n",
         "line 2: 1 fields where the header names 2 columns"},
        {"too many fields", "\"a\"\r\n\"x\"\r\n1,2\r\n",
         "line 3: 2 fields where the header names 1 columns"},
        {"bare text", "\"a\"\r\nhello\r\n",
         "line 2: \"hello\" is neither a number nor a date-time"},
        {"impossible date", "\"a\"\r\n2024-02-30T00:00:00.000\r\n",
         "line 2: \"2024-02-30T00:00:00.000\""},
        {"number too large", "\"a\"\r\n99999999999999999999\r\n",
         "line 2: \"99999999999999999999\""},
        {"bytes with an odd number of digits", "\"a\"\r\n0x0\r\n", "line 2: \"0x0\""},
        {"bytes in capital hex digits", "\"a\"\r\n0xAB\r\n", "line 2: \"0xAB\""},
        {"a date-time one digit short", "\"a\"\r\n2024-02-28T00:00:00.00\r\n",
         "line 2: \"2024-02-28T00:00:00.00\""},
        {"a long field is shown cut", "\"a\"\r\n0x" + QByteArray(100000, 'g') + "\r\n",
         "line 2: \"0xgggggggggggggggggggggggggggggggggggggg\" (100002 characters in all) is "
         "neither"},
        {"a control character is shown escaped", "\"a\"\r\n\x1b[2J\r\n",
         "line 2: \"\\u{1b}[2J\" is neither"},
        {"quote in a bare field", "\"a\"\r\n1\"2\r\n",
         "line 2: a quote inside a field that is not quoted"},
        {"text after a quoted field", "\"a\"\r\n\"x\"y\r\n",
         "line 2: unexpected character after a quoted field"},
        {"empty column name", "\"a\",\r\n1,2\r\n", "line 1: a column name is empty"},
        {"line break in a field counts", "\"a\",\"b\"\r\n\"x\r\ny\",1\r\n1\r\n",
         "line 4: 1 fields"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
        try {
            ReadBackupCsv(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const db::Error& error) {
            // Only the start of the description is matched, so a cut field display or a reason may
            // carry more text after it.
            EXPECT_TRUE(error.description().startsWith(QString::fromUtf8(c.message)))
                << c.name << ": " << error.description().toStdString();
        }
    }
}

}  // namespace
