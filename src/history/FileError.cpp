/*
 * Builds a db::Error numbered kFileAccessError whose text joins what, path and strerror's reason
 * for errorNumber.
 */
#include "history/FileError.h"

#include <cstring>

namespace bankdir {

db::Error FileError(const QString& what, const QString& path, int errorNumber) {
    return {kFileAccessError,
            QStringLiteral("%1 %2: %3")
                .arg(what, path, QString::fromLocal8Bit(std::strerror(errorNumber)))};
}

}  // namespace bankdir
