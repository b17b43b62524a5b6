#include "db/MdbQuietOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace db {

namespace {

// Points fd at target and returns a copy of what fd was, or -1 when fd was not open (writes to
// a closed descriptor print nothing, so it is left alone).
int redirect(int fd, int target) {
    const int saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0) dup2(target, fd);
    return saved;
}

void restore(int fd, int saved) {
    if (saved < 0) return;
    dup2(saved, fd);
    close(saved);
}

}  // namespace

MdbQuietOutput::MdbQuietOutput() {
    std::fflush(nullptr);
    const int nullDevice = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nullDevice < 0) return;
    savedOutput_ = redirect(STDOUT_FILENO, nullDevice);
    savedError_ = redirect(STDERR_FILENO, nullDevice);
    close(nullDevice);
}

MdbQuietOutput::~MdbQuietOutput() {
    std::fflush(nullptr);  // what the library left in stdio buffers goes to the null device too
    restore(STDERR_FILENO, savedError_);
    restore(STDOUT_FILENO, savedOutput_);
}

}  // namespace db
