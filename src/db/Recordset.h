#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "db/Backend.h"
#include "db/Connection.h"

namespace db {

enum CursorType {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};
enum LockType {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

// The rows of one query, all fetched when it opens, so RecordCount is exact. Rows added with
// AddNew / SetField / Update go to the table that the query selects from, through a prepared,
// parameterised insert: at once with optimistic locking, or all together at UpdateBatch with
// batch optimistic locking.
class Recordset {
  public:
    void Open(const QString& source, const ConnectionPtr& connection, int cursorType = -1,
              int lockType = -1, int options = -1);
    // The same with "?" markers in source bound to parameters, in order.
    void Open(const QString& source, const ConnectionPtr& connection, int cursorType, int lockType,
              const std::vector<Value>& parameters);
    [[nodiscard]] int State() const { return open_ ? adStateOpen : adStateClosed; }
    void Close();
    // Detaches the rows from the connection (ActiveConnection = Nothing); they stay readable.
    void DetachConnection();

    [[nodiscard]] long RecordCount() const;
    [[nodiscard]] bool EndOfRows() const;  // past the last row (or no rows)
    void MoveFirst();
    void MoveNext();

    [[nodiscard]] const QStringList& FieldNames() const;
    // The current row's value of a field, found by name without regard to letter case. A field
    // whose values the backend could not read throws the reason.
    [[nodiscard]] Value Field(const QString& name) const;

    void AddNew();
    void SetField(const QString& name, const Value& value);  // on the row being added
    void Update();
    void UpdateBatch();

    // The table a "select ... from TABLE" names, as written (e.g. QWKO500001.dbo.abanking).
    static QString tableOfSelect(const QString& source);

  private:
    struct PendingRow {
        QStringList columns;
        Row values;
    };
    void requireOpen() const;
    [[nodiscard]] int columnIndex(const QString& name) const;
    void writeRows(const std::vector<PendingRow>& rows);

    bool open_ = false;
    ConnectionPtr connection_;
    QString table_;
    int lockType_ = adLockUnspecified;
    RowSet data_;
    std::size_t position_ = 0;
    std::optional<PendingRow> editing_;  // the row between AddNew and Update
    std::vector<PendingRow> pending_;    // rows waiting for UpdateBatch
};

}  // namespace db
