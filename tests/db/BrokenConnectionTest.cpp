#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "db/ProcessSockets.h"

namespace {

// A write to a connection whose other end is gone fails with EPIPE; without the program's
// start-up setting, SIGPIPE would end this test program here.
TEST(BrokenConnection, AWriteToAnEndedConnectionFailsInsteadOfEndingTheProcess) {
    db::IgnoreBrokenConnections();
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ::close(ends[1]);
    const char byte = 'x';
    EXPECT_EQ(::write(ends[0], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[0]);
}

}  // namespace
