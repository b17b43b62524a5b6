#pragma once

#include <QByteArray>

#include "db/Backend.h"

namespace bankdir {

// The text form of a table backup: CSV (RFC 4180) in UTF-8 with CRLF line ends, a header line
// of column names, then one line per row. Every value reads back as exactly the value written:
//   NULL                an empty, unquoted field:       ,,
//   text                always quoted, "" inside:       "O""Neil"   ""  (empty text)
//   yes/no              unquoted:                       true  false
//   whole number        unquoted decimal digits:        -42
//   floating point      unquoted, shortest exact form:  0.1  2.0  1e+20  inf  nan
//                       (single precision as the double that holds it, read back as a double)
//   date-time           unquoted ISO 8601, milliseconds: 2024-01-02T03:04:05.678
//                       or nanoseconds when finer:      2024-01-02T03:04:05.678912300
//   bytes               unquoted 0x and hex digits:     0x00ff10  0x  (no bytes)
QByteArray WriteBackupCsv(const db::RowSet& table);

// Exact decimals (money, numeric) are read by the access layer as their decimal text and so are
// quoted text here; the server turns them back into numbers when they are restored.

// Reads what WriteBackupCsv wrote. Throws db::Error saying where and why the text is damaged:
// not UTF-8, an unterminated quote, a row with another number of fields than the header, an
// unquoted field that is no number, date-time or bytes, a missing line end after the last row.
db::RowSet ReadBackupCsv(const QByteArray& utf8);

}  // namespace bankdir
