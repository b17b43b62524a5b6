#pragma once

#include <QHash>
#include <QStringList>

#include "db/Backend.h"
#include "update/StoredValues.h"

namespace bankdir {

// What replacing a company's directory changes, row by row.
struct DirectoryChanges {
    long added = 0;    // rows only in the new directory
    long removed = 0;  // rows only in the company's current one
    long changed = 0;  // rows in both whose other columns differ
};

// The new directory's rows (the copied columns, in BankColumns() order) prepared for comparing
// with each company's: as text, with the number of rows of each bank code. A run makes it once.
class IncomingDirectory {
  public:
    explicit IncomingDirectory(const std::vector<db::Row>& rows);

  private:
    explicit IncomingDirectory(std::vector<QStringList> rows);
    // The rows as a company's copied columns store them (StoredValues.h), for a company whose
    // copied columns are not all plain text.
    [[nodiscard]] IncomingDirectory storedIn(const std::vector<StoredColumn>& copied) const;
    // What replacing the rows before (compared as these rows are, the code first) changes.
    [[nodiscard]] DirectoryChanges changesFrom(const std::vector<QStringList>& before) const;

    friend DirectoryChanges CompareDirectories(const db::RowSet& current,
                                               const IncomingDirectory& incoming,
                                               const QString& table);

    std::vector<QStringList> rows_;
    QHash<QString, int> codeCounts_;
    QHash<QString, std::size_t> byCode_;  // the row of each code that names one row alone
    QHash<QString, int> whole_;           // every other row, joined, counted
};

// Compares a company's current rows (every column of its table, the copied ones among them)
// with the new directory's rows, by bank code (BA_NO) and the copied columns as the company's
// columns store them (StoredValues.h: a char(n) column's padding is no change, a number column
// compares by value, NULL differs from empty text). Rows whose
// code is empty or repeated on either side are compared as whole rows: one without its equal on
// the other side counts as added or removed. Throws db::Error when table, the company's table,
// lacks a copied column.
DirectoryChanges CompareDirectories(const db::RowSet& current, const IncomingDirectory& incoming,
                                    const QString& table);
DirectoryChanges CompareDirectories(const db::RowSet& current, const std::vector<db::Row>& incoming,
                                    const QString& table);

}  // namespace bankdir
