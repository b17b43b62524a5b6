#pragma once

#include <QHash>
#include <QStringList>

#include "db/Backend.h"
#include "update/StoredValues.h"

namespace bankdir {

// The banks whose code names one row in the company's current directory and one in the new
// one, compared column by column (BankColumns() order, the code first): what a source that
// rewrites a whole column shows.
struct SharedBanks {
    long count = 0;    // codes on both sides
    long changed = 0;  // of those, rows whose other columns differ, NULL and empty alike
    // Per column: rows whose value differs (NULL and empty alike), rows with a value (not NULL, not
    // blank) now and in the new directory.
    std::vector<long> changedIn, filledNow, filledNew;
    // Per pair of columns [a * columns + b]: rows where column a equals column b now and in
    // the new directory.
    std::vector<long> equalNow, equalNew;
    // The new directory's codes that name one row, and per column how many of them are a value
    // the column holds now: codes read from another column's place share no bank at all.
    long newCodes = 0;
    std::vector<long> newCodesHeldNowIn;
};

// What replacing a company's directory changes, row by row.
struct DirectoryChanges {
    long added = 0;    // rows only in the new directory
    long removed = 0;  // rows only in the company's current one
    long changed = 0;  // rows in both whose other columns differ
    SharedBanks shared;
};

// The new directory's rows (the copied columns, in BankColumns() order) prepared for comparing
// with each company's: as text, with the number of rows of each bank code. A run makes it once.
class IncomingDirectory {
  public:
    explicit IncomingDirectory(const std::vector<db::Row>& rows);

  private:
    IncomingDirectory(std::vector<QStringList> rows, bool storedForms);
    // The rows as a company's copied columns store them (StoredValues.h), for a company whose
    // copied columns are not all plain text.
    [[nodiscard]] IncomingDirectory storedIn(const std::vector<StoredColumn>& copied) const;
    // What replacing the rows before (compared as these rows are, the code first) changes.
    [[nodiscard]] DirectoryChanges changesFrom(const std::vector<QStringList>& before) const;

    friend DirectoryChanges CompareDirectories(const db::RowSet& current,
                                               const IncomingDirectory& incoming,
                                               const QString& table);

    // Whether the rows are a company's stored forms (StoredValues.h), not plain texts.
    bool storedForms_ = false;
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
