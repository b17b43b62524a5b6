/*
 * Tests the Access reader's helpers that need no file: the header check that names what is wrong,
 * the conversion of stored day counts to QDateTime, and the encoding of a reply that carries rows
 * or an error. Headers are built in memory by header(), and each table of cases is checked in a
 * loop.
 */
#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <limits>

#include "db/MdbDate.h"
#include "db/MdbHeader.h"
#include "db/MdbReply.h"

namespace {

// Builds a 4096-byte zeroed page with byte 1 set to 1, 16 signature bytes at offset 4 (the
// embedded \0 included) and the version as a little-endian 32-bit number at 0x14.
QByteArray header(const char* signature, quint32 version) {
    QByteArray bytes(4096, '\0');
    bytes[1] = '\x01';
    bytes.replace(4, 16, QByteArray(signature, 16));
    qToLittleEndian(version, bytes.data() + 0x14);
    return bytes;
}

// The file size must be whole pages of the version's size: version 0 uses 2048 bytes, so 3 * 2048
// passes and 3 * 2048 + 1024 is truncated. Two 4096-byte pages also count as truncated. Each
// expected problem only has to appear within the description.
TEST(AccessHeader, AcceptsKnownFormatsAndNamesWhatIsWrongWithOthers) {
    const char* jet = "Standard Jet DB\0";
    const char* ace = "Standard ACE DB\0";
    struct Case {
        QByteArray start;
        qint64 size;
        const char* problem;  // nullptr: accepted
    };
    const Case cases[] = {
        {header(jet, 1), 28 * 4096, nullptr},
        {header(jet, 0), 3 * 2048, nullptr},  // Access 97 pages are 2 KiB
        {header(ace, 3), 10 * 4096, nullptr},
        {{}, 0, "empty"},
        {QByteArray(4096, 'x'), 4096 * 5, "not an Access database"},
        {header(jet, 1).left(10), 10, "not an Access database"},
        {header("Standard XYZ DB\0", 1), 4096 * 5, "not an Access database"},
        {header(jet, 7), 4096 * 5, "version 7"},
        {header(jet, 1), 4096 * 5 + 100, "truncated"},
        {header(jet, 1), 2 * 4096, "truncated"},
        {header(jet, 0), 3 * 2048 + 1024, "truncated"},
    };
    for (const Case& c : cases) {
        const QString problem = db::mdbHeaderProblem(c.start, c.size);
        if (!c.problem)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.problem << ": " << problem.toStdString();
    }
}

// Days count from 1899-12-30, so 36526.5 is 2000-01-01 at noon. For -1.25 the whole part -1 gives
// 12-29 and the fraction 0.25 adds six hours forward. Dates from 100-01-01 (-657434) to 9999-12-31
// (2958465) are accepted.
TEST(AccessDate, TurnsStoredDaysIntoDateAndTime) {
    struct Case {
        double days;
        QDateTime expected;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {36526.5, QDateTime(QDate(2000, 1, 1), QTime(12, 0))},
        {45000.0 + 10.0 / 24.0, QDateTime(QDate(2023, 3, 15), QTime(10, 0))},
        // Before 1899-12-30 the fraction still counts forward from the day's start.
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        // A hair before midnight rounds to the next day, not to 24:00.
        {36526.9999999999, QDateTime(QDate(2000, 1, 2), QTime(0, 0))},
        {2958465.0, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {-657434.0, QDateTime(QDate(100, 1, 1), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        const auto moment = db::jetDateTime(c.days);
        ASSERT_TRUE(moment.has_value()) << c.days;
        EXPECT_EQ(*moment, c.expected) << c.days;
    }
    // One day beyond either end, NaN, infinity and huge values give no date instead of a wrong
    // one.
    for (const double impossible :
         {std::nan(""), std::numeric_limits<double>::infinity(), 2958466.0, -657435.0, 1e300})
        EXPECT_FALSE(db::jetDateTime(impossible).has_value()) << impossible;
}

// Round-trips a RowSet through encode and decode: null, text with quotes, a 64-bit integer, a
// double, a date with milliseconds, an empty text, a boolean and a float. Its unreadable map keys
// a column index to that column's error.
TEST(AccessReply, CarriesEveryKindOfValueAndTheErrorsWhole) {
    db::RowSet rows;
    rows.columns = {QStringLiteral("BA_NO"), QStringLiteral("銀行")};
    rows.rows = {{db::Value(), db::Value(QStringLiteral("臺灣 'x' \"y\""))},
                 {db::Value(std::int64_t{-9'000'000'000}), db::Value(0.1)},
                 {db::Value(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 5))), db::Value("")},
                 {db::Value(true), db::Value(1.1F)}};
    rows.unreadable.emplace(1, db::Error(db::Error::kUnsupported, QStringLiteral("不讀 type 11")));
    const auto back = db::decodeMdbReply(db::encodeMdbReply(rows));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->columns, rows.columns);
    EXPECT_EQ(back->rows, rows.rows);
    // An empty text must come back as text, not as null.
    EXPECT_TRUE(back->rows[2][1].text() && back->rows[2][1].text()->isEmpty());
    // A float must stay Single rather than widen to Double.
    EXPECT_EQ(back->rows[3][1].kind(), db::Value::Kind::Single);
    ASSERT_EQ(back->unreadable.size(), 1u);
    EXPECT_EQ(back->unreadable.begin()->first, 1);
    EXPECT_EQ(back->unreadable.begin()->second.number(), db::Error::kUnsupported);
    EXPECT_EQ(back->unreadable.begin()->second.description(), QStringLiteral("不讀 type 11"));

    // An encoded error decodes by throwing that db::Error with its number and description
    // unchanged.
    try {
        (void)db::decodeMdbReply(db::encodeMdbReply(db::Error(7, QStringLiteral("它壞了"))));
        FAIL() << "the error was lost";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.number(), 7);
        EXPECT_EQ(error.description(), QStringLiteral("它壞了"));
    }

    // A reader that died half way leaves a reply cut short: never taken for rows.
    const QByteArray whole = db::encodeMdbReply(rows);
    // Every proper prefix of the reply, the empty one included, must decode to no value.
    for (qsizetype cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(db::decodeMdbReply(whole.left(cut)).has_value()) << cut;
}

}  // namespace
