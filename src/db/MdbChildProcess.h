#pragma once

#include <QString>
#include <functional>

#include "db/Backend.h"

namespace db {

// Runs work, which reads an Access file through libmdb, in a child process and returns its rows.
// libmdb trusts what it reads: on a damaged file it can crash or loop, and it prints warnings.
// In the child, a crash or a loop costs the child and not the program, and the printing goes
// to the null device. A db::Error thrown by work is thrown again here; a child that dies or
// stays silent too long gives a db::Error naming fileName.
RowSet readInChildProcess(const QString& fileName, const std::function<RowSet()>& work);

}  // namespace db
