#include "startup/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace bankdir {

void DisableCoreDumps() {
    // A zero core size stops core files written by the kernel; a core_pattern that pipes cores
    // to a handler (systemd-coredump, apport) may collect them all the same. A non-dumpable
    // process gets no core at all, and other processes of the same user cannot read its memory
    // either. Its lock file's owner then cannot be named from /proc by a later start, which
    // still finds the lock held (QLockFile also holds a flock on it). Neither call can fail.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace bankdir
