#include "db/Backend.h"
#include "db/Error.h"

namespace db {

std::unique_ptr<Session> openAccessSession(const ConnectionString& /*target*/) {
    throw Error(Error::kUnsupported, QStringLiteral("The Access-file reader is not available yet."));
}

}  // namespace db
