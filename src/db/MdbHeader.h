#pragma once

#include <QByteArray>
#include <QString>

namespace db {

// The checks an Access database file must pass before libmdb sees it (libmdb trusts the header
// it reads). start holds the file's first bytes (at least the first page when the file has
// one); fileSize is the whole file's size. Returns an empty text for a plausible file, else
// what is wrong with it, e.g. "it is empty".
QString mdbHeaderProblem(const QByteArray& start, qint64 fileSize);

// Bytes of the file that mdbHeaderProblem needs to see.
constexpr qint64 kMdbHeaderBytes = 4096;

}  // namespace db
