#include "db/ProcessSockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace db {
namespace {

constexpr std::string_view kDescriptorFolder = "/proc/self/fd";

// The inode of the socket that descriptor entry name of /proc/self/fd refers to, if it is one
// ("socket:[12345]").
std::optional<ino_t> socketInode(int folder, const char* name) {
    std::array<char, 64> target{};
    const ssize_t length = readlinkat(folder, name, target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    const std::string_view link(target.data(), static_cast<std::size_t>(length));
    constexpr std::string_view kPrefix = "socket:[";
    if (!link.starts_with(kPrefix) || !link.ends_with(']')) return std::nullopt;
    ino_t inode = 0;
    const auto digits = link.substr(kPrefix.size(), link.size() - kPrefix.size() - 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return inode;
}

// Calls visit with the descriptor number and inode of every socket of the process.
void forEachSocket(const std::function<void(int descriptor, ino_t inode)>& visit) {
    DIR* folder = opendir(kDescriptorFolder.data());
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder)) {
        int descriptor = -1;
        const char* name = entry->d_name;
        const auto [end, error] = std::from_chars(name, name + std::strlen(name), descriptor);
        if (error != std::errc() || *end != '\0' || descriptor == dirfd(folder)) continue;
        if (const auto inode = socketInode(dirfd(folder), name)) visit(descriptor, *inode);
    }
    closedir(folder);
}

int socketOption(int descriptor, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    return getsockopt(descriptor, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

// A descriptor of our own for the socket that descriptor referred to when it was listed, or -1
// when that is no longer a TCP socket of that inode (it was closed, or its number reused).
int holdTcpSocket(int descriptor, ino_t inode) {
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return -1;
    struct stat status {};
    const int domain = socketOption(copy, SO_DOMAIN);
    const bool isTcp = fstat(copy, &status) == 0 && S_ISSOCK(status.st_mode) &&
                       status.st_ino == inode && (domain == AF_INET || domain == AF_INET6) &&
                       socketOption(copy, SO_TYPE) == SOCK_STREAM;
    if (isTcp) return copy;
    close(copy);
    return -1;
}

}  // namespace

SocketInodes OpenSocketInodes() {
    SocketInodes inodes;
    forEachSocket([&inodes](int /*descriptor*/, ino_t inode) { inodes.insert(inode); });
    return inodes;
}

HeldSocket::~HeldSocket() {
    if (descriptor_ >= 0) close(descriptor_);
}

HeldSocket::HeldSocket(HeldSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), inode_(other.inode_) {}

HeldSocket& HeldSocket::operator=(HeldSocket&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        inode_ = other.inode_;
    }
    return *this;
}

void HeldSocket::shutDown() const {
    if (descriptor_ >= 0) shutdown(descriptor_, SHUT_RDWR);
}

std::vector<HeldSocket> HoldTcpSocketsExcept(const SocketInodes& known) {
    std::vector<HeldSocket> held;
    SocketInodes seen = known;  // one socket may be open under several descriptors
    forEachSocket([&](int descriptor, ino_t inode) {
        if (seen.contains(inode)) return;
        if (const int copy = holdTcpSocket(descriptor, inode); copy >= 0) {
            held.emplace_back(copy, inode);
            seen.insert(inode);
        }
    });
    return held;
}

void IgnoreBrokenConnections() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace db
