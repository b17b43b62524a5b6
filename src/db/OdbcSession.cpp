#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <map>
#include <optional>

#include "db/Backend.h"
#include "db/Error.h"
#include "db/OdbcDiagnostics.h"
#include "db/OdbcParameters.h"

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

// "INSERT INTO table (a,b) VALUES (?,?),(?,?)..." for rowCount rows.
QString insertText(const QString& table, const QStringList& columns, std::size_t rowCount) {
    QStringList markers;
    for (qsizetype i = 0; i < columns.size(); ++i) markers << QStringLiteral("?");
    const QString oneRow = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList values;
    for (std::size_t i = 0; i < rowCount; ++i) values << oneRow;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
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

QString readText(SQLHSTMT statement, SQLUSMALLINT column, bool* isNull) {
    QString text;
    SQLWCHAR buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        odbc::check(rc, SQL_HANDLE_STMT, statement, "reading a value");
        if (indicator == SQL_NULL_DATA) {
            *isNull = true;
            return {};
        }
        const auto capacity = static_cast<qsizetype>(std::size(buffer) - 1);
        const bool partial = indicator == SQL_NO_TOTAL ||
                             indicator >= static_cast<SQLLEN>(sizeof buffer - sizeof(SQLWCHAR));
        const qsizetype chars =
            partial ? capacity : static_cast<qsizetype>(indicator / SQLLEN(sizeof(SQLWCHAR)));
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), chars);
        if (rc == SQL_SUCCESS) break;
    }
    *isNull = false;
    return text;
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
    const QString typeName = QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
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
            return Value(QDateTime(QDate(stamp->year, stamp->month, stamp->day),
                                   QTime(stamp->hour, stamp->minute, stamp->second,
                                         static_cast<int>(stamp->fraction / 1000000U))));
        }
        case SQL_DECIMAL:
        case SQL_NUMERIC: {
            bool isNull = false;
            const QString digits = readText(statement, column, &isNull);
            if (isNull) return {};
            return Value::decimal(digits).value_or(Value(digits));
        }
        default: {
            bool isNull = false;
            QString text = readText(statement, column, &isNull);
            return isNull ? Value() : Value(std::move(text));
        }
    }
}

// Runs text on statement with parameters bound to its "?" markers.
void executeDirect(Statement& statement, const QString& text, const std::vector<Value>& parameters,
                   int timeoutSeconds, const char* operation) {
    statement.setTimeout(timeoutSeconds);
    odbc::ParameterSet bound(parameters);
    bound.bind(statement.handle());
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
        Statement statement(connection_);
        executeDirect(statement, statementText, parameters, timeoutSeconds, "running a query");
        RowSet result;
        SQLSMALLINT columnCount = 0;
        statement.check(SQLNumResultCols(statement.handle(), &columnCount), "counting columns");
        std::vector<SQLSMALLINT> types(static_cast<std::size_t>(columnCount));
        for (SQLSMALLINT column = 1; column <= columnCount; ++column) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLength = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            statement.check(SQLDescribeColW(statement.handle(), static_cast<SQLUSMALLINT>(column),
                                            name, SQLSMALLINT(std::size(name)), &nameLength,
                                            &types[static_cast<std::size_t>(column - 1)], &size,
                                            &digits, &nullable),
                            "describing a column");
            auto& type = types[static_cast<std::size_t>(column - 1)];
            type = readingType(statement.handle(), static_cast<SQLUSMALLINT>(column), type);
            result.columns << QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(statement.handle());
            if (rc == SQL_NO_DATA) break;
            statement.check(rc, "fetching a row");
            Row row;
            row.reserve(types.size());
            for (std::size_t column = 0; column < types.size(); ++column)
                row.push_back(readValue(statement.handle(), static_cast<SQLUSMALLINT>(column + 1),
                                        types[column]));
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    void insert(const QString& table, const QStringList& columns, const std::vector<Row>& rows,
                int timeoutSeconds) override {
        const auto columnCount = static_cast<std::size_t>(columns.size());
        const std::size_t perStatement = rowsPerStatement(columnCount);
        for (std::size_t first = 0; first < rows.size(); first += perStatement) {
            const std::size_t count = std::min(perStatement, rows.size() - first);
            const SQLHSTMT statement = prepared(insertText(table, columns, count));
            check(SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)),
                                 0),
                  SQL_HANDLE_STMT, statement, "setting the command time-out");
            // The rows of one statement are one set of parameters, row after row.
            std::vector<Value> values;
            values.reserve(count * columnCount);
            for (std::size_t row = first; row < first + count; ++row)
                values.insert(values.end(), rows[row].begin(), rows[row].end());
            odbc::ParameterSet bound(values);
            bound.bind(statement);
            check(SQLExecute(statement), SQL_HANDLE_STMT, statement, "inserting rows");
            SQLFreeStmt(statement, SQL_RESET_PARAMS);
        }
    }

    [[nodiscard]] QString dbmsName() const override {
        SQLWCHAR name[128] = {};
        SQLSMALLINT length = 0;
        check(SQLGetInfoW(connection_, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length),
              SQL_HANDLE_DBC, connection_, "asking for the server's kind");
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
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
    void endTransaction(SQLSMALLINT completion, const char* operation) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_, completion);
        inTransaction_ = false;
        SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        check(rc, SQL_HANDLE_DBC, connection_, operation);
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
    bool inTransaction_ = false;
    std::map<QString, SQLHSTMT> prepared_;
};

}  // namespace

std::unique_ptr<Session> openOdbcSession(const ConnectionString& target, int loginTimeoutSeconds) {
    return std::make_unique<OdbcSession>(target, loginTimeoutSeconds);
}

}  // namespace db
