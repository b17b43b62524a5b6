#include "db/OdbcParameters.h"

#include <algorithm>
#include <cstring>

#include "db/OdbcDiagnostics.h"

namespace db::odbc {
namespace {

constexpr SQLSMALLINT kMaxFractionDigits = 7;  // SQL Server's datetime2 keeps 100 ns
constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000U;

// Nanoseconds below the second, cut to digits decimal places.
SQLUINTEGER fractionOf(const Value& value, SQLSMALLINT digits) {
    SQLUINTEGER fraction =
        static_cast<SQLUINTEGER>(value.dateTime()->time().msec()) * kNanosecondsPerMillisecond +
        value.subMillisecondNanoseconds();
    SQLUINTEGER unit = 1;
    for (SQLSMALLINT place = digits; place < 9; ++place) unit *= 10;
    return fraction - fraction % unit;
}

SQL_TIMESTAMP_STRUCT timestampOf(const Value& value, SQLSMALLINT digits) {
    const QDate date = value.dateTime()->date();
    const QTime time = value.dateTime()->time();
    SQL_TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(date.year());
    stamp.month = static_cast<SQLUSMALLINT>(date.month());
    stamp.day = static_cast<SQLUSMALLINT>(date.day());
    stamp.hour = static_cast<SQLUSMALLINT>(time.hour());
    stamp.minute = static_cast<SQLUSMALLINT>(time.minute());
    stamp.second = static_cast<SQLUSMALLINT>(time.second());
    stamp.fraction = fractionOf(value, digits);
    return stamp;
}

// The fractional digits a date-time is bound with: its column's, or as many as it needs.
SQLSMALLINT fractionDigits(const Value& value, const ColumnType* column) {
    if (column != nullptr && column->sqlType == SQL_TYPE_TIMESTAMP)
        return std::min(column->digits, kMaxFractionDigits);
    if (value.subMillisecondNanoseconds() != 0) return kMaxFractionDigits;
    return value.dateTime()->time().msec() != 0 ? SQLSMALLINT{3} : SQLSMALLINT{0};
}

// Text past the longest that SQL Server's nvarchar(n) takes (kLongestBoundedText) and bytes past
// varbinary(n)'s 8,000 are bound as long types (SQL_WLONGVARCHAR, SQL_LONGVARBINARY) with their
// own length: Microsoft's drivers send them as ntext / image and FreeTDS as the same, whole, and
// SQL Server converts those into an nvarchar(max) / varbinary(max) column. The unlimited column
// size 0 on the short types, which Microsoft's drivers send as (max), FreeTDS clamps to 8,000
// bytes, so a long value would arrive cut.
constexpr std::size_t kLongestBoundedBytes = 8000;

SQLULEN boundLength(std::size_t length) {
    return static_cast<SQLULEN>(std::max<std::size_t>(length, 1));
}

bool isBinaryType(SQLSMALLINT sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

template <typename T>
void store(std::vector<std::uint64_t>& buffer, const T& value) {
    buffer.assign((sizeof(T) + 7) / 8, 0);
    std::memcpy(buffer.data(), &value, sizeof(T));
}

}  // namespace

ParameterSet::ParameterSet(const std::vector<Value>& values,
                           const std::vector<ColumnType>& columns) {
    parameters_.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        parameters_.push_back(
            makeParameter(values[i], columns.empty() ? nullptr : &columns[i % columns.size()]));
}

ParameterSet::Parameter ParameterSet::makeParameter(const Value& value, const ColumnType* column) {
    Parameter result;
    switch (value.kind()) {
        case Value::Kind::Null:
            if (column != nullptr) {
                result.cType = isBinaryType(column->sqlType) ? SQL_C_BINARY : SQL_C_WCHAR;
                result.sqlType = column->sqlType;
                result.columnSize = std::max<SQLULEN>(column->size, 1);
                result.digits = column->digits;
            }
            break;
        case Value::Kind::Boolean:
            result = {SQL_C_BIT, SQL_BIT, 1, {}, sizeof(SQLCHAR)};
            store(result.buffer, static_cast<SQLCHAR>(*value.boolean() ? 1 : 0));
            break;
        case Value::Kind::Integer:
            result = {SQL_C_SBIGINT, SQL_BIGINT, 19, {}, sizeof(std::int64_t)};
            store(result.buffer, *value.integer());
            break;
        case Value::Kind::Single:
            result = {SQL_C_FLOAT, SQL_REAL, 7, {}, sizeof(float)};
            store(result.buffer, *value.single());
            break;
        case Value::Kind::Real:
            result = {SQL_C_DOUBLE, SQL_DOUBLE, 15, {}, sizeof(double)};
            store(result.buffer, *value.real());
            break;
        case Value::Kind::DateTime: {
            // Column size: "yyyy-mm-dd hh:mm:ss", then a point and the fraction's digits.
            const SQLSMALLINT digits = fractionDigits(value, column);
            result = {SQL_C_TYPE_TIMESTAMP,
                      SQL_TYPE_TIMESTAMP,
                      static_cast<SQLULEN>(digits > 0 ? 20 + digits : 19),
                      {},
                      sizeof(SQL_TIMESTAMP_STRUCT),
                      digits};
            store(result.buffer, timestampOf(value, digits));
            break;
        }
        case Value::Kind::Binary: {
            const QByteArray& bytes = *value.bytes();
            const auto size = static_cast<std::size_t>(bytes.size());
            const bool isLong = size > kLongestBoundedBytes;
            result = {SQL_C_BINARY,
                      isLong ? SQLSMALLINT{SQL_LONGVARBINARY}
                      : column != nullptr && isBinaryType(column->sqlType)
                          ? column->sqlType
                          : SQLSMALLINT{SQL_VARBINARY},
                      boundLength(size),
                      {},
                      static_cast<SQLLEN>(size)};
            result.buffer.assign(size / 8 + 1, 0);
            std::memcpy(result.buffer.data(), bytes.constData(), size);
            break;
        }
        case Value::Kind::Text: {
            const QString& text = *value.text();
            const auto bytes = static_cast<std::size_t>(text.size()) * sizeof(SQLWCHAR);
            const auto length = static_cast<std::size_t>(text.size());
            if (length > kLongestBoundedText) result.sqlType = SQL_WLONGVARCHAR;
            result.columnSize = boundLength(length);
            result.buffer.assign(bytes / 8 + 1, 0);
            // constData(), not utf16(): utf16() reallocates a literal's static data, and the
            // rows bound here may be read by other threads at the same time.
            if (bytes != 0) std::memcpy(result.buffer.data(), text.constData(), bytes);
            result.indicator = static_cast<SQLLEN>(bytes);
            break;
        }
    }
    return result;
}

void ParameterSet::bind(SQLHSTMT statement) {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        Parameter& parameter = parameters_[i];
        const auto bufferBytes = static_cast<SQLLEN>(parameter.buffer.size() * 8);
        check(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                               parameter.cType, parameter.sqlType, parameter.columnSize,
                               parameter.digits, parameter.buffer.data(), bufferBytes,
                               &parameter.indicator),
              SQL_HANDLE_STMT, statement, "binding a parameter");
    }
}

}  // namespace db::odbc
