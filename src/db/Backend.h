#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "db/Value.h"

namespace db {

using Row = std::vector<Value>;

// How a result column keeps its values, where the kind of its values does not tell: text padded
// with blanks to a fixed width (char(n), nchar(n)), or an exact decimal number (decimal, numeric,
// money), read as its digits (Value::decimal).
enum class ColumnStorage { Plain, FixedWidthText, Decimal };

// All rows of a query, fetched at once (client-side cursor).
struct RowSet {
    QStringList columns;  // names as the backend reports them
    // Per column, when the backend tells (an ODBC server does); empty otherwise.
    std::vector<ColumnStorage> storage;
    std::vector<Row> rows;
    // Columns, by position, whose values the backend could not read, with the reason; their
    // values are null in rows. Reading one of them through a Recordset throws the reason, so a
    // column that nobody reads costs nothing.
    std::map<qsizetype, Error> unreadable;
};

// Whether inserted rows leave the table's identity column to the server, or carry its values
// (putting back rows that were backed up; SQL Server then needs ALTER permission on the table).
enum class IdentityValues { FromServer, Given };

// Told how many rows an insert has written so far, after each statement that it sends.
using RowsWritten = std::function<void(std::size_t rowsSoFar)>;

// One open session of a backend (ODBC or the Access file). Every failure throws db::Error.
class Session {
  public:
    virtual ~Session() = default;
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // statement may hold "?" markers, one per entry of parameters, bound in order.
    virtual void execute(const QString& statement, const std::vector<Value>& parameters,
                         int timeoutSeconds) = 0;
    virtual RowSet query(const QString& statement, const std::vector<Value>& parameters,
                         int timeoutSeconds) = 0;
    // Inserts rows into table with the given columns (named as the table names them), as bound
    // parameters, in as few round trips as the backend allows. Every row holds one value per
    // column. Fails unless the server reports every row written. written, when given, follows
    // the rows as they land.
    virtual void insert(const QString& table, const QStringList& columns,
                        const std::vector<Row>& rows, int timeoutSeconds, IdentityValues identity,
                        const RowsWritten& written) = 0;
    // The kind of database server, as the driver names it ("Microsoft SQL Server",
    // "PostgreSQL"); statements that differ between servers are chosen by it.
    [[nodiscard]] virtual QString dbmsName() const = 0;
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

std::unique_ptr<Session> openOdbcSession(const ConnectionString& target, int loginTimeoutSeconds);
std::unique_ptr<Session> openAccessSession(const ConnectionString& target);

}  // namespace db
