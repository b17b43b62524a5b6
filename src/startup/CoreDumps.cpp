#include "startup/CoreDumps.h"

#include <sys/resource.h>

namespace bankdir {

void DisableCoreDumps() {
    // A zero core size does exactly this; a non-dumpable process (prctl) would also hide its
    // /proc entries from the user's own tools and from the single-instance test of a later
    // start, which reads them to tell a live lock from a stale one. Lowering cannot fail.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

}  // namespace bankdir
