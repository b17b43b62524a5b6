#pragma once

#include <QString>

#include "db/Error.h"

namespace bankdir {

// Number of the failures to create, write or read the program's own files and folders.
constexpr int kFileAccessError = 75;

// A failure to work on path: "what path: the system's reason" (reason from errno).
db::Error FileError(const QString& what, const QString& path, int errorNumber);

}  // namespace bankdir
