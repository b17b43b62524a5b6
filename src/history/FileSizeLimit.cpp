/*
 * Ignores SIGXFSZ process-wide, so oversized writes fail with EFBIG instead.
 */
#include "history/FileSizeLimit.h"

#include <csignal>

namespace bankdir {

void TreatFileSizeLimitAsWriteFailure() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace bankdir
