#pragma once

#include "db/Backend.h"

namespace bankdir {

// What replacing a company's directory changes, row by row.
struct DirectoryChanges {
    long added = 0;    // rows only in the new directory
    long removed = 0;  // rows only in the company's current one
    long changed = 0;  // rows in both whose other columns differ
};

// Compares a company's current rows (every column of its table, the copied ones among them)
// with the new directory's rows (the copied columns, in BankColumns() order), by bank code
// (BA_NO) and the copied columns as text. Rows whose code is empty or repeated on either side
// are compared as whole rows: one without its equal on the other side counts as added or
// removed. Throws db::Error when table, the company's table, lacks a copied column.
DirectoryChanges CompareDirectories(const db::RowSet& current, const std::vector<db::Row>& incoming,
                                    const QString& table);

}  // namespace bankdir
