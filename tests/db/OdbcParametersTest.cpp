// The bindings sent to SQL Server, which refuses what the test server lets pass: a date-time
// with a finer fraction than its bound digits (22008), text where binary is expected, even a
// null (error 257).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "db/OdbcParameters.h"

namespace {

using db::odbc::ColumnType;
using db::odbc::ParameterSet;

// Copies the bound buffer's first bytes into a timestamp struct; memcpy reads the byte buffer
// without a cast to another type.
SQL_TIMESTAMP_STRUCT BoundTimestamp(const ParameterSet::Parameter& parameter) {
    SQL_TIMESTAMP_STRUCT stamp{};
    std::memcpy(&stamp, parameter.buffer.data(), sizeof stamp);
    return stamp;
}

TEST(OdbcParameters, ADateTimeIsBoundWithItsColumnsFractionalDigits) {
    // 04:05:06.123456789
    const db::Value moment(QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6, 123)), 456789);
    const struct {
        const char* column;
        std::optional<ColumnType> type;
        SQLULEN size;
        SQLSMALLINT digits;
        SQLUINTEGER fraction;
    } cases[] = {
        {"datetime", ColumnType{SQL_TYPE_TIMESTAMP, 23, 3}, 23, 3, 123000000},
        {"datetime2(7)", ColumnType{SQL_TYPE_TIMESTAMP, 27, 7}, 27, 7, 123456700},
        {"datetime2(0)", ColumnType{SQL_TYPE_TIMESTAMP, 19, 0}, 19, 0, 0},
        {"timestamp(6)", ColumnType{SQL_TYPE_TIMESTAMP, 26, 6}, 26, 6, 123456000},
        // Column unknown: the digits the value needs, at most SQL Server's seven.
        {"unknown", std::nullopt, 27, 7, 123456700},
    };
    // Each row checks that the column's digits cut the fraction: 3 keeps 123000000, 7 keeps
    // 123456700 and 0 keeps nothing. Seconds stay 6 every time, so nothing is rounded up into the
    // next second. The size is 19 for the seconds, plus 1 and the digits when there are any: 23,
    // 27, 19, 26.
    for (const auto& c : cases) {
        std::vector<ColumnType> columns;
        if (c.type) columns.push_back(*c.type);
        const ParameterSet set({moment}, columns);
        const auto& bound = set.parameters().at(0);
        EXPECT_EQ(bound.sqlType, SQL_TYPE_TIMESTAMP) << c.column;
        EXPECT_EQ(bound.columnSize, c.size) << c.column;
        EXPECT_EQ(bound.digits, c.digits) << c.column;
        EXPECT_EQ(BoundTimestamp(bound).fraction, c.fraction) << c.column;
        EXPECT_EQ(BoundTimestamp(bound).second, 6) << c.column;
    }
    // A value without a fraction and without a column needs no digits, so it is bound with size 19
    // and digits 0.
    const ParameterSet wholeSeconds({db::Value(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))});
    EXPECT_EQ(wholeSeconds.parameters().at(0).digits, 0);
    EXPECT_EQ(wholeSeconds.parameters().at(0).columnSize, 19u);
}

// Four column types are given for five values, so the fifth null has no column to follow.
TEST(OdbcParameters, BytesAreBoundAsBinaryAndANullWithItsColumnsType) {
    const std::vector<ColumnType> columns = {{SQL_VARBINARY, 16, 0},
                                             {SQL_WVARCHAR, 60, 0},
                                             {SQL_TYPE_TIMESTAMP, 23, 3},
                                             {SQL_INTEGER, 10, 0}};
    const ParameterSet set({db::Value(QByteArray("\x00\xff\x10", 3)), db::Value(), db::Value(),
                            db::Value(), db::Value()},
                           columns);
    const auto& bytes = set.parameters().at(0);
    // The bytes are bound as binary, and the indicator is their count, 3, since the middle zero
    // byte would end a text.
    EXPECT_EQ(bytes.cType, SQL_C_BINARY);
    EXPECT_EQ(bytes.sqlType, SQL_VARBINARY);
    EXPECT_EQ(bytes.indicator, 3);
    EXPECT_EQ(std::memcmp(bytes.buffer.data(), "\x00\xff\x10", 3), 0);
    // Each null takes its column's SQL type, and the null timestamp keeps the column's 3 digits.
    // The fifth null, with no column, is bound as SQL_VARBINARY with a binary C type.
    const SQLSMALLINT nullTypes[] = {SQL_WVARCHAR, SQL_TYPE_TIMESTAMP, SQL_INTEGER, SQL_VARBINARY};
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(set.parameters().at(i).indicator, SQL_NULL_DATA) << i;
        EXPECT_EQ(set.parameters().at(i).sqlType, nullTypes[i - 1]) << i;
    }
    EXPECT_EQ(set.parameters().at(4).cType, SQL_C_BINARY);
    EXPECT_EQ(set.parameters().at(2).digits, 3);
}

// Text past 4,000 characters and bytes past 8,000 are bound as long types of their own length:
// FreeTDS cuts a short type bound with the unlimited size 0 to 8,000 bytes, and Microsoft's
// drivers refuse a short type longer than that (HY104).
TEST(OdbcParameters, LongTextAndBytesAreBoundAsLongTypesOfTheirLength) {
    // A column size of 0 describes a column of unlimited size, and 8001 bytes are still bound as
    // the long type with their own length.
    const ColumnType varbinaryMax{SQL_VARBINARY, 0, 0};
    const struct {
        db::Value value;
        const ColumnType* column;
        SQLSMALLINT sqlType;
        SQLULEN size;
    } cases[] = {
        {db::Value(QString(4000, QLatin1Char('x'))), nullptr, SQL_WVARCHAR, 4000},
        {db::Value(QString(4001, QLatin1Char('x'))), nullptr, SQL_WLONGVARCHAR, 4001},
        {db::Value(QString()), nullptr, SQL_WVARCHAR, 1},
        {db::Value(QByteArray(8000, '\x01')), nullptr, SQL_VARBINARY, 8000},
        {db::Value(QByteArray(8001, '\x01')), nullptr, SQL_LONGVARBINARY, 8001},
        {db::Value(QByteArray(8001, '\x01')), &varbinaryMax, SQL_LONGVARBINARY, 8001},
        {db::Value(QByteArray()), nullptr, SQL_VARBINARY, 1},
    };
    // Exactly 4000 characters or 8000 bytes stay short types, and one more turns them into long
    // types of that length. Empty text and empty bytes are bound with size 1 rather than 0.
    for (const auto& c : cases) {
        const ParameterSet set({c.value}, c.column != nullptr ? std::vector<ColumnType>{*c.column}
                                                              : std::vector<ColumnType>{});
        const auto& bound = set.parameters().at(0);
        EXPECT_EQ(bound.sqlType, c.sqlType) << c.value.toText().size();
        EXPECT_EQ(bound.columnSize, c.size) << c.value.toText().size();
    }
}

}  // namespace
