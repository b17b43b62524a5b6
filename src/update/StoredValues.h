#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "db/Backend.h"

namespace bankdir {

// How the values meant for a table's columns reached them.
enum class MeantValues {
    // As text, which the server turned into each column's type (a replacement writes every
    // value as text): a text meant for a number column is meant by its value ("007" and 7).
    AsText,
    // As typed values put back as they were read (a restore): the same kind of value, the
    // same value.
    AsRead,
};

// One column of a table read back, and the form each value takes in it: a value meant for the
// column is stored exactly when its form equals the form of the value read back. Fixed-width
// text is compared without the blanks the server pads it with, numbers by value, date-times
// to the nanosecond, bytes exactly, NULL apart from empty text.
class StoredColumn {
  public:
    // A column whose values, read back, are readValues; storage as the server reported it.
    StoredColumn(db::ColumnStorage storage, const std::vector<db::Row>& rows, std::size_t column);

    // Whether the column holds plain text (varchar, nvarchar): its values are stored as given.
    [[nodiscard]] bool holdsPlainText() const {
        return storage_ == db::ColumnStorage::Plain &&
               (!readKind_ || *readKind_ == db::Value::Kind::Text);
    }
    [[nodiscard]] QString formOfRead(const db::Value& read) const;
    // Whether meant is stored as read: their forms are equal (quicker for plain text).
    [[nodiscard]] bool storedAs(const db::Value& meant, const db::Value& read,
                                MeantValues how) const;
    [[nodiscard]] QString formOfMeant(const db::Value& meant, MeantValues how) const;

  private:
    [[nodiscard]] QString textForm(const QString& text) const;

    db::ColumnStorage storage_;
    std::optional<db::Value::Kind> readKind_;  // of the values read back, null aside
};

// Whether a form (StoredColumn) is of a value that holds nothing: NULL, or a text of blanks
// only or none.
bool FormHoldsNothing(const QString& form);

// The columns of rows read back, one StoredColumn each.
std::vector<StoredColumn> StoredColumns(const db::RowSet& readBack);

}  // namespace bankdir
