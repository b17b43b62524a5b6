#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "db/Backend.h"
#include "db/Costs.h"
#include "db/Error.h"
#include "db/OdbcBlockFetch.h"
#include "db/OdbcDiagnostics.h"
#include "db/OdbcParameters.h"
#include "db/OdbcTextBlock.h"
#include "db/SqlDialect.h"

namespace db {
namespace {

using odbc::check;
using odbc::succeeded;
using odbc::wide;

// Rows per insert statement: one statement carries many rows, so a directory of a few thousand
// rows costs a few round trips. SQL Server takes at most 2,100 parameters and 1,000 rows in
// one statement.
constexpr std::size_t kParametersPerStatement = 2000;
constexpr std::size_t kRowsPerStatement = 1000;

std::size_t rowsPerStatement(std::size_t columnCount) {
    return std::clamp<std::size_t>(kParametersPerStatement / std::max<std::size_t>(columnCount, 1),
                                   1, kRowsPerStatement);
}

// "INSERT INTO table ([a],[b]) VALUES (?,?),(?,?)..." for rowCount rows, each column name
// quoted as the server expects, so that any name the table has can stand there. PostgreSQL
// takes given values for an identity column with OVERRIDING SYSTEM VALUE.
QString insertText(SqlDialect dialect, const QString& table, const QStringList& columns,
                   std::size_t rowCount, IdentityValues identity) {
    QStringList names;
    QStringList markers;
    for (const QString& column : columns) {
        names << QuoteIdentifier(dialect, column);
        markers << QStringLiteral("?");
    }
    const QString oneRow = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList values;
    for (std::size_t i = 0; i < rowCount; ++i) values << oneRow;
    const bool overriding = dialect == SqlDialect::PostgreSql && identity == IdentityValues::Given;
    return QStringLiteral("INSERT INTO %1 (%2)%3 VALUES %4")
        .arg(table, names.join(QLatin1Char(',')),
             overriding ? QStringLiteral(" OVERRIDING SYSTEM VALUE") : QString(),
             values.join(QLatin1Char(',')));
}

// Fails unless the server reports as many rows written as were sent: a trigger or rule that
// drops rows must not pass for a complete copy. A driver that reports no count (SQL Server
// with NOCOUNT on) gives -1, which cannot be checked.
void requireRowsWritten(SQLHSTMT statement, std::size_t sent, const QString& table) {
    SQLLEN written = 0;
    odbc::check(SQLRowCount(statement, &written), SQL_HANDLE_STMT, statement,
                "counting the rows written");
    if (written < 0 || static_cast<std::size_t>(written) == sent) return;
    throw Error(Error::kDriverFailure,
                QStringLiteral("The server wrote %1 of the %2 rows sent to %3.")
                    .arg(written)
                    .arg(sent)
                    .arg(table));
}

SQLHENV environment() {
    static const SQLHENV handle = [] {
        SQLHENV env = SQL_NULL_HENV;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            throw Error(Error::kDriverFailure,
                        QStringLiteral("The ODBC driver manager is not available."));
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return env;
    }();
    return handle;
}

// A statement handle freed when it goes out of scope.
class Statement {
  public:
    explicit Statement(SQLHDBC connection) {
        odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_), SQL_HANDLE_DBC,
                    connection, "creating a statement");
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] SQLHSTMT handle() const { return handle_; }
    void check(SQLRETURN rc, const char* operation) const {
        odbc::check(rc, SQL_HANDLE_STMT, handle_, operation);
    }
    void setTimeout(int seconds) const {
        check(SQLSetStmtAttr(handle_, SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0),
              "setting the command time-out");
    }

  private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// Reads a value of any length in pieces as the driver hands them over, each piece's bytes to
// append (text as cType SQL_C_WCHAR, whose pieces end in a terminator the driver adds, or bytes
// as SQL_C_BINARY). False for a null.
bool readPieces(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                const std::function<void(const char*, std::size_t)>& append) {
    alignas(SQLWCHAR) char buffer[4096];
    const std::size_t room = sizeof buffer - (cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        odbc::check(rc, SQL_HANDLE_STMT, statement, "reading a value");
        if (indicator == SQL_NULL_DATA) return false;
        const bool partial =
            indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room;
        append(buffer, partial ? room : static_cast<std::size_t>(indicator));
        if (rc == SQL_SUCCESS) break;
    }
    return true;
}

std::optional<QString> readText(SQLHSTMT statement, SQLUSMALLINT column) {
    QString text;
    const bool present =
        readPieces(statement, column, SQL_C_WCHAR, [&text](const char* bytes, std::size_t size) {
            text += odbc::textOf(reinterpret_cast<const SQLWCHAR*>(bytes),
                                 static_cast<qsizetype>(size / sizeof(SQLWCHAR)));
        });
    return present ? std::optional<QString>(std::move(text)) : std::nullopt;
}

std::optional<QByteArray> readBytes(SQLHSTMT statement, SQLUSMALLINT column) {
    QByteArray bytes;
    const bool present =
        readPieces(statement, column, SQL_C_BINARY, [&bytes](const char* piece, std::size_t size) {
            bytes.append(piece, static_cast<qsizetype>(size));
        });
    return present ? std::optional<QByteArray>(std::move(bytes)) : std::nullopt;
}

template <typename T>
std::optional<T> readFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType,
                           const char* operation) {
    T value{};
    SQLLEN indicator = 0;
    odbc::check(SQLGetData(statement, column, cType, &value, 0, &indicator), SQL_HANDLE_STMT,
                statement, operation);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    return value;
}

bool isCharacterType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return true;
        default:
            return false;
    }
}

// The type a result column is read as. psqlODBC reports PostgreSQL's boolean as a character
// column of type "bool" holding 1 or 0 (unless the connection string says otherwise); it is read
// as the yes/no that SQL Server's bit gives.
SQLSMALLINT readingType(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT sqlType) {
    if (!isCharacterType(sqlType)) return sqlType;
    SQLWCHAR name[64] = {};
    SQLSMALLINT nameBytes = 0;
    if (!succeeded(SQLColAttributeW(statement, column, SQL_DESC_TYPE_NAME, name, sizeof name,
                                    &nameBytes, nullptr)))
        return sqlType;
    const QString typeName = odbc::textOf(name);
    const bool isBoolean = typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0 ||
                           typeName.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0;
    return isBoolean ? SQLSMALLINT{SQL_BIT} : sqlType;
}

// One value of the current row, typed as the platform's default conversion to text needs it:
// bit as yes/no, real as single precision, decimal and numeric (SQL Server's money too) as
// exact decimals.
Value readValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_BIT: {
            const auto yes = readFixed<SQLCHAR>(statement, column, SQL_C_BIT, "reading a yes/no");
            return yes ? Value(*yes != 0) : Value();
        }
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: {
            const auto number =
                readFixed<std::int64_t>(statement, column, SQL_C_SBIGINT, "reading a whole number");
            return number ? Value(*number) : Value();
        }
        case SQL_REAL: {
            const auto number =
                readFixed<float>(statement, column, SQL_C_FLOAT, "reading a number");
            return number ? Value(*number) : Value();
        }
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            const auto number =
                readFixed<double>(statement, column, SQL_C_DOUBLE, "reading a number");
            return number ? Value(*number) : Value();
        }
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP: {
            const auto stamp = readFixed<SQL_TIMESTAMP_STRUCT>(
                statement, column, SQL_C_TYPE_TIMESTAMP, "reading a date");
            if (!stamp) return {};
            constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000U;
            return {
                QDateTime(QDate(stamp->year, stamp->month, stamp->day),
                          QTime(stamp->hour, stamp->minute, stamp->second,
                                static_cast<int>(stamp->fraction / kNanosecondsPerMillisecond))),
                stamp->fraction % kNanosecondsPerMillisecond};
        }
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            auto bytes = readBytes(statement, column);
            return bytes ? Value(std::move(*bytes)) : Value();
        }
        case SQL_DECIMAL:
        case SQL_NUMERIC: {
            const auto digits = readText(statement, column);
            if (!digits) return {};
            return Value::decimal(*digits).value_or(Value(*digits));
        }
        default: {
            auto text = readText(statement, column);
            return text ? Value(std::move(*text)) : Value();
        }
    }
}

struct ResultColumn {
    QString name;
    odbc::ColumnType type;
    SQLSMALLINT readingType;  // the type its values are read as
};

// The columns of statement's result, as the driver describes them.
std::vector<ResultColumn> describeResult(const Statement& statement) {
    SQLSMALLINT columnCount = 0;
    statement.check(SQLNumResultCols(statement.handle(), &columnCount), "counting columns");
    std::vector<ResultColumn> columns;
    for (SQLSMALLINT number = 1; number <= columnCount; ++number) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        odbc::ColumnType type;
        SQLSMALLINT nullable = 0;
        const auto column = static_cast<SQLUSMALLINT>(number);
        statement.check(
            SQLDescribeColW(statement.handle(), column, name, SQLSMALLINT(std::size(name)),
                            &nameLength, &type.sqlType, &type.size, &type.digits, &nullable),
            "describing a column");
        columns.push_back(
            {odbc::textOf(name), type, readingType(statement.handle(), column, type.sqlType)});
    }
    return columns;
}

ColumnStorage storageOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
        case SQL_WCHAR:
            return ColumnStorage::FixedWidthText;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return ColumnStorage::Decimal;
        default:
            return ColumnStorage::Plain;
    }
}

// Whether values of a column type come back exactly as text or typed values. SQL Server's
// sql_variant and CLR types (geography, hierarchyid, ...) do not: read as text they could not be
// written back.
bool isReadExactly(SQLSMALLINT sqlType) {
    constexpr SQLSMALLINT kSqlServerVariant = -150;
    constexpr SQLSMALLINT kSqlServerClrType = -151;
    return sqlType != kSqlServerVariant && sqlType != kSqlServerClrType;
}

// Whether binding rows needs the types of their columns: a null or a date-time does (see
// odbc::ParameterSet); text and numbers do not.
bool needsColumnTypes(const std::vector<Row>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const Row& row) {
        return std::any_of(row.begin(), row.end(), [](const Value& value) {
            return value.isNull() || value.kind() == Value::Kind::DateTime ||
                   value.kind() == Value::Kind::Binary;
        });
    });
}

// Runs text on statement with parameters bound to its "?" markers.
void executeDirect(Statement& statement, const QString& text, const std::vector<Value>& parameters,
                   int timeoutSeconds, const char* operation) {
    statement.setTimeout(timeoutSeconds);
    odbc::ParameterSet bound(parameters);
    bound.bind(statement.handle());
    ++RunCosts().statements;
    statement.check(SQLExecDirectW(statement.handle(), const_cast<SQLWCHAR*>(wide(text)),
                                   static_cast<SQLINTEGER>(text.size())),
                    operation);
}

class OdbcSession final : public Session {
  public:
    OdbcSession(const ConnectionString& target, int loginTimeoutSeconds) {
        check(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &connection_), SQL_HANDLE_ENV,
              environment(), "creating a connection");
        if (loginTimeoutSeconds > 0)
            SQLSetConnectAttr(
                connection_, SQL_ATTR_LOGIN_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
        const QString text = target.toText();
        const SQLRETURN rc = SQLDriverConnectW(
            connection_, nullptr, const_cast<SQLWCHAR*>(wide(text)),
            static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!succeeded(rc)) {
            const Error reason = odbc::diagnosticError(
                SQL_HANDLE_DBC, connection_,
                QStringLiteral("Could not connect to %1.").arg(target.describeTarget()));
            SQLFreeHandle(SQL_HANDLE_DBC, connection_);
            throw reason;
        }
    }

    ~OdbcSession() override {
        for (auto& [sql, statement] : prepared_) SQLFreeHandle(SQL_HANDLE_STMT, statement);
        if (inTransaction_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
        SQLDisconnect(connection_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }

    void execute(const QString& statementText, const std::vector<Value>& parameters,
                 int timeoutSeconds) override {
        Statement statement(connection_);
        executeDirect(statement, statementText, parameters, timeoutSeconds, "running a statement");
    }

    RowSet query(const QString& statementText, const std::vector<Value>& parameters,
                 int timeoutSeconds) override {
        return query(statementText, parameters, timeoutSeconds, Fetching::InBlocks);
    }

    // How a query's rows are fetched: in blocks where the columns allow it, or value by value.
    enum class Fetching { InBlocks, ValueByValue };

    RowSet query(const QString& statementText, const std::vector<Value>& parameters,
                 int timeoutSeconds, Fetching fetching) {
        Statement statement(connection_);
        executeDirect(statement, statementText, parameters, timeoutSeconds, "running a query");
        RowSet result;
        std::vector<SQLSMALLINT> types;
        std::vector<odbc::ColumnType> declared;
        for (const ResultColumn& column : describeResult(statement)) {
            declared.push_back(column.type);
            if (!isReadExactly(column.type.sqlType))
                result.unreadable.emplace(
                    result.columns.size(),
                    Error(Error::kUnsupported,
                          QStringLiteral("values of the column's type (ODBC type %1) cannot be "
                                         "read exactly")
                              .arg(column.type.sqlType)));
            result.columns << column.name;
            result.storage.push_back(storageOf(column.readingType));
            types.push_back(column.readingType);
        }
        if (fetching == Fetching::InBlocks && odbc::CanFetchInBlocks(declared, types)) {
            auto rows = odbc::FetchInBlocks(statement.handle(), declared);
            if (!rows) {
                // SQL Server runs one result at a time on a connection (without MARS): this
                // one is closed before the query runs again.
                SQLFreeStmt(statement.handle(), SQL_CLOSE);
                return query(statementText, parameters, timeoutSeconds, Fetching::ValueByValue);
            }
            result.rows = std::move(*rows);
            return result;
        }
        for (;;) {
            ++RunCosts().fetches;
            const SQLRETURN rc = SQLFetch(statement.handle());
            if (rc == SQL_NO_DATA) break;
            statement.check(rc, "fetching a row");
            Row row;
            row.reserve(types.size());
            for (std::size_t column = 0; column < types.size(); ++column)
                row.push_back(result.unreadable.contains(static_cast<qsizetype>(column))
                                  ? Value()
                                  : readValue(statement.handle(),
                                              static_cast<SQLUSMALLINT>(column + 1),
                                              types[column]));
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    void insert(const QString& table, const QStringList& columns, const std::vector<Row>& rows,
                int timeoutSeconds, IdentityValues identity, const RowsWritten& written) override {
        // SQL Server takes given identity values only while IDENTITY_INSERT is on for the table.
        const bool identityInsert =
            dialect() == SqlDialect::SqlServer && identity == IdentityValues::Given;
        if (!identityInsert) {
            insertRows(table, columns, rows, timeoutSeconds, identity, written);
            return;
        }
        // Only one table of a session may have IDENTITY_INSERT on: it is switched off again on
        // every path, so that the session can go on with another table.
        const QString switchOff = QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(table);
        execute(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(table), {}, timeoutSeconds);
        try {
            insertRows(table, columns, rows, timeoutSeconds, identity, written);
        } catch (const Error&) {
            try {
                execute(switchOff, {}, timeoutSeconds);
            } catch (const Error&) {  // NOLINT(bugprone-empty-catch): the first failure tells
            }
            throw;
        }
        execute(switchOff, {}, timeoutSeconds);
    }

    // The rows of one statement are one set of parameters, row after row. Rows of text alone
    // are bound once per statement into buffers that each block refills; others value by value.
    void insertRows(const QString& table, const QStringList& columns, const std::vector<Row>& rows,
                    int timeoutSeconds, IdentityValues identity, const RowsWritten& written) {
        const auto columnCount = static_cast<std::size_t>(columns.size());
        const std::size_t perStatement = rowsPerStatement(columnCount);
        std::optional<odbc::TextBlock> texts;
        std::vector<odbc::ColumnType> types;
        if (odbc::TextBlock::Fits(rows, columnCount))
            texts.emplace(rows, columnCount, perStatement);
        else if (needsColumnTypes(rows))
            types = columnTypes(table, columns, timeoutSeconds);
        for (std::size_t first = 0; first < rows.size(); first += perStatement) {
            const std::size_t count = std::min(perStatement, rows.size() - first);
            const SQLHSTMT statement =
                prepared(insertText(dialect(), table, columns, count, identity));
            check(SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)),
                                 0),
                  SQL_HANDLE_STMT, statement, "setting the command time-out");
            std::optional<odbc::ParameterSet> values;
            if (texts) {
                texts->bind(statement, count);
                texts->fill(first, count);
            } else {
                std::vector<Value> flat;
                flat.reserve(count * columnCount);
                for (std::size_t row = first; row < first + count; ++row)
                    flat.insert(flat.end(), rows[row].begin(), rows[row].end());
                values.emplace(flat, types);
                values->bind(statement);
            }
            ++RunCosts().statements;
            // The diagnostics are read before anything else is asked of the statement.
            check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "inserting rows");
            requireRowsWritten(statement, count, table);
            if (values) SQLFreeStmt(statement, SQL_RESET_PARAMS);
            if (written) written(first + count);
        }
    }

    [[nodiscard]] QString dbmsName() const override {
        SQLWCHAR name[128] = {};
        SQLSMALLINT length = 0;
        check(SQLGetInfoW(connection_, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length),
              SQL_HANDLE_DBC, connection_, "asking for the server's kind");
        return odbc::textOf(name);
    }

    void beginTransaction() override {
        check(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, connection_, "beginning a transaction");
        inTransaction_ = true;
    }
    void commit() override { endTransaction(SQL_COMMIT, "committing a transaction"); }
    void rollback() override { endTransaction(SQL_ROLLBACK, "rolling back a transaction"); }

  private:
    SqlDialect dialect() {
        if (!dialect_) dialect_ = DialectOf(dbmsName());
        return *dialect_;
    }

    // After a failed commit or rollback the transaction may still be open on the server, and
    // switching autocommit back on would commit it (ODBC says so; Microsoft's driver does).
    // The session is left in manual-commit mode, and the caller closes it.
    void endTransaction(SQLSMALLINT completion, const char* operation) {
        check(SQLEndTran(SQL_HANDLE_DBC, connection_, completion), SQL_HANDLE_DBC, connection_,
              operation);
        inTransaction_ = false;
        check(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
              SQL_HANDLE_DBC, connection_, "ending a transaction");
    }

    // The types of table's columns, as a query of them describes them (without a row).
    std::vector<odbc::ColumnType> columnTypes(const QString& table, const QStringList& columns,
                                              int timeoutSeconds) {
        QStringList names;
        for (const QString& column : columns) names << QuoteIdentifier(dialect(), column);
        Statement statement(connection_);
        executeDirect(statement,
                      QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                          .arg(names.join(QLatin1Char(',')), table),
                      {}, timeoutSeconds, "describing the columns written");
        std::vector<odbc::ColumnType> types;
        for (const ResultColumn& column : describeResult(statement)) types.push_back(column.type);
        return types;
    }

    // Statements prepared once per session and reused, keyed by their text.
    SQLHSTMT prepared(const QString& sql) {
        if (const auto found = prepared_.find(sql); found != prepared_.end()) return found->second;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        check(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement), SQL_HANDLE_DBC, connection_,
              "creating a statement");
        const SQLRETURN rc = SQLPrepareW(statement, const_cast<SQLWCHAR*>(wide(sql)),
                                         static_cast<SQLINTEGER>(sql.size()));
        if (!succeeded(rc)) {
            const Error reason = odbc::diagnosticError(
                SQL_HANDLE_STMT, statement, QStringLiteral("Could not prepare an insert."));
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            throw reason;
        }
        prepared_.emplace(sql, statement);
        return statement;
    }

    SQLHDBC connection_ = SQL_NULL_HDBC;
    std::optional<SqlDialect> dialect_;
    bool inTransaction_ = false;
    std::map<QString, SQLHSTMT> prepared_;
};

}  // namespace

std::unique_ptr<Session> openOdbcSession(const ConnectionString& target, int loginTimeoutSeconds) {
    return std::make_unique<OdbcSession>(target, loginTimeoutSeconds);
}

}  // namespace db
