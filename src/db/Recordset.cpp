/*
 * Holds a query's result in memory and walks it by a position, reading fields of the current row
 * by column name without regard to case. AddNew starts a row being edited that SetField sets and
 * Field reads. Update either inserts that row at once or, under adLockBatchOptimistic, queues it
 * for UpdateBatch; in both cases it appends the row to the rows held as the current row. Inserts
 * go through the connection's session into the one table taken from the SELECT text, so rows can
 * only be added when such a table was found.
 */
#include "db/Recordset.h"

#include <QRegularExpression>

#include "db/Error.h"

namespace db {
namespace {

constexpr int kNoCurrentRow = 3021;

}  // namespace

void Recordset::Open(const QString& source, const ConnectionPtr& connection, int cursorType,
                     int lockType, int /*options*/) {
    // Opens with no parameters; the options are ignored.
    Open(source, connection, cursorType, lockType, std::vector<Value>{});
}

void Recordset::Open(const QString& source, const ConnectionPtr& connection, int /*cursorType*/,
                     int lockType, const std::vector<Value>& parameters) {
    if (open_) throw Error(Error::kBadArgument, QStringLiteral("The rowset is already open."));
    if (!connection)
        throw Error(Error::kClosed, QStringLiteral("The rowset has no connection to open on."));
    // The query runs before any member changes, so if it throws, the rowset stays closed and
    // unchanged.
    data_ = connection->session().query(source, parameters, connection->CommandTimeout());
    connection_ = connection;
    table_ = tableOfSelect(source);
    lockType_ = lockType;
    position_ = 0;
    editing_.reset();
    pending_.clear();
    open_ = true;
}

void Recordset::Close() {
    requireOpen();
    open_ = false;
    connection_.reset();
    data_ = {};
    editing_.reset();
    pending_.clear();
}

// The rows stay readable and can still be walked, but writeRows then throws kClosed, so Update and
// UpdateBatch can no longer reach the server.
void Recordset::DetachConnection() {
    requireOpen();
    connection_.reset();
}

void Recordset::requireOpen() const {
    if (!open_)
        throw Error(Error::kClosed,
                    QStringLiteral("Operation is not allowed when the rowset is closed."));
}

long Recordset::RecordCount() const {
    requireOpen();
    return static_cast<long>(data_.rows.size());
}

bool Recordset::EndOfRows() const {
    requireOpen();
    // Position equal to the row count means the end, so an empty rowset is at its end at once.
    return position_ >= data_.rows.size();
}

void Recordset::MoveFirst() {
    requireOpen();
    position_ = 0;
}

void Recordset::MoveNext() {
    // EndOfRows also checks that the rowset is open.
    if (EndOfRows())
        throw Error(kNoCurrentRow, QStringLiteral("There is no current row: the end of the rows "
                                                  "has been reached."));
    ++position_;
}

const QStringList& Recordset::FieldNames() const {
    requireOpen();
    return data_.columns;
}

int Recordset::columnIndex(const QString& name) const {
    requireOpen();
    for (qsizetype i = 0; i < data_.columns.size(); ++i)
        if (data_.columns[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    throw Error(Error::kNotFound,
                QStringLiteral("The column %1 is not among the columns of %2.")
                    .arg(name, table_.isEmpty() ? QStringLiteral("the rowset") : table_));
}

Value Recordset::Field(const QString& name) const {
    const int column = columnIndex(name);
    // While a row is being added, Field reads that row, not the current one; a column not yet set
    // reads as an empty Value.
    if (editing_) {
        const auto at = editing_->columns.indexOf(data_.columns[column]);
        return at < 0 ? Value() : editing_->values[static_cast<std::size_t>(at)];
    }
    if (position_ >= data_.rows.size())
        throw Error(kNoCurrentRow,
                    QStringLiteral("There is no current row to read %1 from.").arg(name));
    // A column that could not be read throws its stored error on every row.
    if (const auto unreadable = data_.unreadable.find(column); unreadable != data_.unreadable.end())
        throw unreadable->second;
    return data_.rows[position_][static_cast<std::size_t>(column)];
}

void Recordset::AddNew() {
    requireOpen();
    if (lockType_ == adLockReadOnly || lockType_ == adLockUnspecified)
        throw Error(Error::kUnsupported, QStringLiteral("The rowset is read-only."));
    if (table_.isEmpty())
        throw Error(
            Error::kUnsupported,
            QStringLiteral("Rows can only be added to a rowset that selects from one table."));
    // Starting another row first commits the one being edited, which may write to the server.
    if (editing_) Update();
    editing_.emplace();
}

void Recordset::SetField(const QString& name, const Value& value) {
    const int column = columnIndex(name);
    if (!editing_)
        throw Error(Error::kUnsupported, QStringLiteral("Only a row being added can be changed."));
    const QString& columnName = data_.columns[column];
    const auto at = editing_->columns.indexOf(columnName);
    if (at >= 0) {
        editing_->values[static_cast<std::size_t>(at)] = value;
    } else {
        editing_->columns << columnName;
        editing_->values.push_back(value);
    }
}

void Recordset::Update() {
    requireOpen();
    if (!editing_) return;
    // editing_ is cleared before the write, so if writeRows throws, the row is neither kept for
    // editing nor added to the rows held.
    PendingRow row = std::move(*editing_);
    editing_.reset();
    if (lockType_ != adLockBatchOptimistic) writeRows({row});

    // The added row joins the rows held, as the current row.
    Row local(static_cast<std::size_t>(data_.columns.size()));
    // indexOf always finds the column here, since SetField only stores names taken from
    // data_.columns; columns never set stay empty Values.
    for (qsizetype i = 0; i < row.columns.size(); ++i)
        local[static_cast<std::size_t>(data_.columns.indexOf(row.columns[i]))] =
            row.values[static_cast<std::size_t>(i)];
    data_.rows.push_back(std::move(local));
    position_ = data_.rows.size() - 1;
    if (lockType_ == adLockBatchOptimistic) pending_.push_back(std::move(row));
}

void Recordset::UpdateBatch() {
    requireOpen();
    if (editing_) Update();
    std::vector<PendingRow> rows;
    // pending_ is emptied before the write, so if the write throws, the queued rows are not queued
    // again.
    rows.swap(pending_);
    writeRows(rows);
}

void Recordset::writeRows(const std::vector<PendingRow>& rows) {
    if (rows.empty()) return;
    if (!connection_)
        throw Error(Error::kClosed, QStringLiteral("The rowset is not connected to a database."));
    // Consecutive rows that set the same columns go to the server together.
    std::size_t first = 0;
    while (first < rows.size()) {
        std::size_t end = first + 1;
        while (end < rows.size() && rows[end].columns == rows[first].columns) ++end;
        std::vector<Row> values;
        values.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) values.push_back(rows[i].values);
        connection_->session().insert(table_, rows[first].columns, values,
                                      connection_->CommandTimeout(), IdentityValues::FromServer,
                                      {});
        first = end;
    }
}

QString Recordset::tableOfSelect(const QString& source) {
    // The lazy match takes the table after the first " from ": "select a, b from dbo.T where x =
    // 1" gives "dbo.T", and "SELECT * FROM T;" gives "T".
    static const QRegularExpression select(
        QStringLiteral(R"(^\s*select\s.*?\sfrom\s+([^\s;,()]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = select.match(source);
    // With no match the table is empty, and AddNew then refuses to add rows.
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace db
