/*
 * Checks bankdir::StoredColumn's test of whether a value meant for a column is the one the server
 * stored. Each case builds a one-row, one-cell read-back, wraps it in a StoredColumn with the
 * case's storage kind, and compares formOfMeant(meant, how) against formOfRead(read). The test
 * passes when that equality matches the case's expected flag.
 */
#include <gtest/gtest.h>

#include "update/StoredValues.h"

namespace {

using bankdir::MeantValues;
using db::ColumnStorage;
using db::Value;

// Whether a value meant for a column is the value read back, as the server stores it.
TEST(StoredValues, AValueIsStoredExactlyOnlyWhenItReadsBackAsTheSameValue) {
    const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0));
    const struct {
        const char* name;
        ColumnStorage storage;
        Value read;
        Value meant;
        // AsText compares by what the text stands for in the column, so "0040058" matches 40058.
        // AsRead asks for the exact value, so restored text "0000001" does not match 1.
        MeantValues how;
        bool same;
    } cases[] = {
        {"padding of char(n)", ColumnStorage::FixedWidthText, Value("ab   "), Value("ab"),
         MeantValues::AsText, true},
        {"text cut short", ColumnStorage::Plain, Value("ab"), Value("abc"), MeantValues::AsText,
         false},
        {"leading blanks count", ColumnStorage::FixedWidthText, Value(" ab"), Value("ab"),
         MeantValues::AsText, false},
        {"null is not empty text", ColumnStorage::Plain, Value(), Value(""), MeantValues::AsText,
         false},
        {"text into a number column, by value", ColumnStorage::Plain, Value(40058),
         Value("0040058"), MeantValues::AsText, true},
        {"text into a decimal column, by value", ColumnStorage::Decimal, *Value::decimal("12.5"),
         Value("12.50"), MeantValues::AsText, true},
        {"a decimal rounded", ColumnStorage::Decimal, *Value::decimal("0.14"), Value("0.1429"),
         MeantValues::AsRead, false},
        {"a decimal restored", ColumnStorage::Decimal, *Value::decimal("0.1429"),
         *Value::decimal("0.1429"), MeantValues::AsRead, true},
        {"restored text turned into a number", ColumnStorage::Plain, Value(1), Value("0000001"),
         MeantValues::AsRead, false},
        {"restored text into a decimal column", ColumnStorage::Decimal, *Value::decimal("1"),
         Value("0000001"), MeantValues::AsRead, false},
        {"double into real", ColumnStorage::Plain, Value(0.1F), Value(0.1), MeantValues::AsRead,
         false},
        {"real restored", ColumnStorage::Plain, Value(0.1F), Value(static_cast<double>(0.1F)),
         MeantValues::AsRead, true},
        {"date-time to a coarser precision", ColumnStorage::Plain, Value(noon, 0),
         Value(noon, 456000), MeantValues::AsRead, false},
        {"date-time restored", ColumnStorage::Plain, Value(noon, 456000), Value(noon, 456000),
         MeantValues::AsRead, true},
        {"date-time from its text", ColumnStorage::Plain, Value(noon), Value("2026/12/13 12:00:00"),
         MeantValues::AsText, true},
        {"bytes", ColumnStorage::Plain, Value(QByteArray("\x01\x02", 2)),
         Value(QByteArray("\x01", 1)), MeantValues::AsRead, false},
        {"yes/no from its text", ColumnStorage::Plain, Value(true), Value("True"),
         MeantValues::AsText, true},
    };
    for (const auto& c : cases) {
        // The read-back holds one row of one cell, so column index 0 in the StoredColumn refers to
        // c.read.
        const std::vector<db::Row> readBack = {{c.read}};
        const bankdir::StoredColumn column(c.storage, readBack, 0);
        // Both sides go through the column's forms, so padding of a FixedWidthText column is
        // dropped from the read value before the comparison. The case name is streamed because the
        // loop has no SCOPED_TRACE.
        EXPECT_EQ(column.formOfMeant(c.meant, c.how) == column.formOfRead(c.read), c.same)
            << c.name;
    }
}

}  // namespace
