#include "db/OdbcParameters.h"

#include <cstring>

#include "db/OdbcDiagnostics.h"

namespace db::odbc {
namespace {

SQL_TIMESTAMP_STRUCT timestampOf(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    SQL_TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(date.year());
    stamp.month = static_cast<SQLUSMALLINT>(date.month());
    stamp.day = static_cast<SQLUSMALLINT>(date.day());
    stamp.hour = static_cast<SQLUSMALLINT>(time.hour());
    stamp.minute = static_cast<SQLUSMALLINT>(time.minute());
    stamp.second = static_cast<SQLUSMALLINT>(time.second());
    stamp.fraction = static_cast<SQLUINTEGER>(time.msec()) * 1000000U;
    return stamp;
}

template <typename T>
void store(std::vector<std::uint64_t>& buffer, const T& value) {
    buffer.assign((sizeof(T) + 7) / 8, 0);
    std::memcpy(buffer.data(), &value, sizeof(T));
}

}  // namespace

ParameterSet::ParameterSet(const std::vector<Value>& values) {
    parameters_.reserve(values.size());
    for (const Value& value : values) parameters_.push_back(makeParameter(value));
}

ParameterSet::Parameter ParameterSet::makeParameter(const Value& value) {
    Parameter result;
    switch (value.kind()) {
        case Value::Kind::Null:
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
        case Value::Kind::DateTime:
            result = {
                SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, {}, sizeof(SQL_TIMESTAMP_STRUCT)};
            store(result.buffer, timestampOf(*value.dateTime()));
            break;
        case Value::Kind::Text: {
            const QString& text = *value.text();
            const auto bytes = static_cast<std::size_t>(text.size()) * sizeof(SQLWCHAR);
            result.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(text.size(), 1));
            result.buffer.assign(bytes / 8 + 1, 0);
            std::memcpy(result.buffer.data(), text.utf16(), bytes);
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
                               parameter.cType, parameter.sqlType, parameter.columnSize, 0,
                               parameter.buffer.data(), bufferBytes, &parameter.indicator),
              SQL_HANDLE_STMT, statement, "binding a parameter");
    }
}

}  // namespace db::odbc
