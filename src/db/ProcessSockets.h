#pragma once

#include <sys/types.h>

#include <set>
#include <vector>

namespace db {

// The sockets of this process, each by the kernel's inode number: that number names one socket
// for as long as it is open, while a descriptor number may be closed and reused for another.
using SocketInodes = std::set<ino_t>;
SocketInodes OpenSocketInodes();

// Lets a write to a connection that has ended (the server closed it, or HeldSocket::shutDown
// did) fail with EPIPE instead of ending the process with SIGPIPE: a driver that writes with
// plain write() (a TLS close-notify, say) would otherwise end a run without a word. Call at
// start-up.
void IgnoreBrokenConnections();

// A TCP connection of this process, held through a descriptor of its own, so it stays the same
// connection whatever becomes of the descriptor it was found by.
class HeldSocket {
  public:
    HeldSocket(int descriptor, ino_t inode) : descriptor_(descriptor), inode_(inode) {}
    ~HeldSocket();
    HeldSocket(HeldSocket&& other) noexcept;
    HeldSocket& operator=(HeldSocket&& other) noexcept;
    HeldSocket(const HeldSocket&) = delete;
    HeldSocket& operator=(const HeldSocket&) = delete;

    [[nodiscard]] ino_t inode() const { return inode_; }
    // Ends the connection in both directions: a read or write blocked on it in any thread
    // returns at once, and the peer is told that the connection has ended.
    void shutDown() const;

  private:
    int descriptor_ = -1;
    ino_t inode_ = 0;
};

// Holds every TCP socket of the process whose inode is not in known.
std::vector<HeldSocket> HoldTcpSocketsExcept(const SocketInodes& known);

}  // namespace db
