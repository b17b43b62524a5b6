#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace testsupport {

// One CSV record; std::nullopt is SQL NULL (an unquoted empty field), a quoted "" is empty text.
using CsvRow = std::vector<std::optional<QString>>;
using CsvTable = std::vector<CsvRow>;

// Reads RFC 4180 CSV from UTF-8 bytes: CRLF or LF line ends, quoted fields may hold commas,
// doubled quotes and line breaks. A line end after the last record adds no record. Throws
// std::runtime_error on malformed quoting.
CsvTable parseCsv(const QByteArray& utf8);

// Reads a whole CSV file (header line included, as the first row).
CsvTable readCsvFile(const QString& path);

// Writes CSV with LF line ends; every non-null field is quoted, so empty text stays distinct
// from NULL.
QByteArray writeCsv(const CsvTable& table);

}  // namespace testsupport
