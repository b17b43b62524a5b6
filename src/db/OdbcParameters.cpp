#include "db/OdbcParameters.h"

#include <cstring>

#include "db/OdbcDiagnostics.h"

namespace db::odbc {
namespace {

Value::Kind commonKind(const std::vector<Row>& rows, std::size_t first, std::size_t count,
                       std::size_t column) {
    auto kind = Value::Kind::Null;
    for (std::size_t row = first; row < first + count; ++row) {
        const Value::Kind k = rows[row][column].kind();
        if (k == Value::Kind::Null) continue;
        if (kind == Value::Kind::Null)
            kind = k;
        else if (kind != k)
            return Value::Kind::Text;
    }
    return kind;
}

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

}  // namespace

ParameterBlock::ParameterBlock(const std::vector<Row>& rows, std::size_t firstRow,
                               std::size_t rowCount, std::size_t columnCount)
    : rowCount_(rowCount), rowStatus_(rowCount, SQL_PARAM_UNUSED) {
    columns_.reserve(columnCount);
    for (std::size_t column = 0; column < columnCount; ++column)
        columns_.push_back(makeColumn(rows, firstRow, column));
}

ParameterBlock::Column ParameterBlock::makeColumn(const std::vector<Row>& rows,
                                                  std::size_t firstRow, std::size_t column) const {
    Column result;
    result.indicators.assign(rowCount_, SQL_NULL_DATA);
    const Value::Kind kind = commonKind(rows, firstRow, rowCount_, column);
    auto allocate = [&](SQLLEN elementBytes) {
        result.elementBytes = elementBytes;
        const auto bytes = static_cast<std::size_t>(elementBytes) * rowCount_;
        result.buffer.assign((bytes + 7) / 8, 0);
    };
    auto element = [&](std::size_t i) {
        return reinterpret_cast<char*>(result.buffer.data()) +
               i * static_cast<std::size_t>(result.elementBytes);
    };

    switch (kind) {
        case Value::Kind::Integer:
            result.cType = SQL_C_SBIGINT;
            result.sqlType = SQL_BIGINT;
            result.columnSize = 19;
            allocate(sizeof(std::int64_t));
            break;
        case Value::Kind::Real:
            result.cType = SQL_C_DOUBLE;
            result.sqlType = SQL_DOUBLE;
            result.columnSize = 15;
            allocate(sizeof(double));
            break;
        case Value::Kind::DateTime:
            result.cType = SQL_C_TYPE_TIMESTAMP;
            result.sqlType = SQL_TYPE_TIMESTAMP;
            result.columnSize = 23;
            allocate(sizeof(SQL_TIMESTAMP_STRUCT));
            break;
        default: {
            qsizetype longest = 1;
            for (std::size_t i = 0; i < rowCount_; ++i)
                longest = std::max(longest, rows[firstRow + i][column].toText().size());
            result.columnSize = static_cast<SQLULEN>(longest);
            allocate(static_cast<SQLLEN>((longest + 1) * sizeof(SQLWCHAR)));
            break;
        }
    }

    for (std::size_t i = 0; i < rowCount_; ++i) {
        const Value& value = rows[firstRow + i][column];
        if (value.isNull()) continue;
        char* target = element(i);
        switch (result.cType) {
            case SQL_C_SBIGINT:
                std::memcpy(target, value.integer(), sizeof(std::int64_t));
                result.indicators[i] = 0;
                break;
            case SQL_C_DOUBLE:
                std::memcpy(target, value.real(), sizeof(double));
                result.indicators[i] = 0;
                break;
            case SQL_C_TYPE_TIMESTAMP: {
                const SQL_TIMESTAMP_STRUCT stamp = timestampOf(*value.dateTime());
                std::memcpy(target, &stamp, sizeof stamp);
                result.indicators[i] = 0;
                break;
            }
            default: {
                const QString text = value.toText();
                const auto bytes = static_cast<std::size_t>(text.size()) * sizeof(SQLWCHAR);
                std::memcpy(target, text.utf16(), bytes);
                result.indicators[i] = static_cast<SQLLEN>(bytes);
                break;
            }
        }
    }
    return result;
}

void ParameterBlock::bind(SQLHSTMT statement) {
    check(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                         reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0),
          SQL_HANDLE_STMT, statement, "setting column-wise parameters");
    check(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rowCount_)), 0),
          SQL_HANDLE_STMT, statement, "setting the parameter array size");
    check(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, rowStatus_.data(), 0),
          SQL_HANDLE_STMT, statement, "setting the parameter status array");
    check(SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed_, 0), SQL_HANDLE_STMT,
          statement, "setting the processed-rows counter");
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        check(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                               column.cType, column.sqlType, column.columnSize, 0,
                               column.buffer.data(), column.elementBytes, column.indicators.data()),
              SQL_HANDLE_STMT, statement, "binding a parameter");
    }
}

}  // namespace db::odbc
