#include "support/DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes a direction holds back at most; its sender waits (TCP flow control) beyond that.
constexpr std::size_t kMaxQueuedBytes = 4 << 20;
constexpr std::size_t kReadSize = 64 << 10;

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

sockaddr_in Address(const QString& host, quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + host.toStdString());
    return address;
}

FileDescriptor TcpSocket() {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) throw SystemError("socket");
    return socket;
}

// Small chunks go out at once, as the client and the server send them (Nagle would hold them
// back for the answer to the previous one).
void PrepareForRelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
    std::size_t written = 0;
};

// One direction of a connection: chunks read from `from` wait in order until they are due,
// then go to `to`. The end of `from` is passed on once everything before it went out.
struct Direction {
    Direction(int source, int destination) : from(source), to(destination) {}

    int from;
    int to;
    std::deque<Chunk> queue;
    std::size_t queuedBytes = 0;
    bool fromEnded = false;
    bool toShutDown = false;
    bool toFull = false;  // the last write would have blocked

    [[nodiscard]] bool wantsToRead() const { return !fromEnded && queuedBytes < kMaxQueuedBytes; }

    // Reads what `from` has; false when the connection broke.
    bool read(std::chrono::microseconds delay) {
        std::vector<char> bytes(kReadSize);
        const ssize_t count = ::recv(from, bytes.data(), bytes.size(), 0);
        if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (count == 0) {
            fromEnded = true;
            return true;
        }
        bytes.resize(static_cast<std::size_t>(count));
        queuedBytes += bytes.size();
        queue.push_back({Clock::now() + delay, std::move(bytes)});
        return true;
    }

    // Writes the chunks that are due; false when the connection broke.
    bool writeDue(Clock::time_point now) {
        toFull = false;
        while (!queue.empty() && queue.front().due <= now) {
            Chunk& chunk = queue.front();
            const ssize_t count = ::send(to, chunk.bytes.data() + chunk.written,
                                         chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
            if (count < 0) {
                if (errno == EINTR) continue;
                toFull = errno == EAGAIN || errno == EWOULDBLOCK;
                return toFull;
            }
            chunk.written += static_cast<std::size_t>(count);
            if (chunk.written == chunk.bytes.size()) {
                queuedBytes -= chunk.bytes.size();
                queue.pop_front();
            }
        }
        if (queue.empty() && fromEnded && !toShutDown) {
            ::shutdown(to, SHUT_WR);
            toShutDown = true;
        }
        return true;
    }

    // When the next chunk is due, if it is waiting for its time rather than for room.
    [[nodiscard]] std::optional<Clock::time_point> nextDue() const {
        if (queue.empty() || toFull) return std::nullopt;
        return queue.front().due;
    }
};

// Relays one connection until both sides ended, it broke, or stop becomes readable.
void Relay(FileDescriptor client, FileDescriptor server, std::chrono::microseconds delay,
           int stop) {
    // Chunks leave within microseconds of their time, not the default 50 µs later.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    PrepareForRelay(client.get());
    PrepareForRelay(server.get());
    Direction directions[] = {{client.get(), server.get()}, {server.get(), client.get()}};
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> wake;
        for (Direction& direction : directions) {
            if (!direction.writeDue(now)) return;
            const auto due = direction.nextDue();
            if (due && (!wake || *due < *wake)) wake = due;
        }
        if (directions[0].toShutDown && directions[1].toShutDown) return;

        // fds: stop, then each direction's source and destination; a socket that is both one
        // direction's source and the other's destination appears twice, which poll allows.
        pollfd fds[5] = {{stop, POLLIN, 0}};
        for (int i = 0; i < 2; ++i) {
            const Direction& direction = directions[i];
            fds[1 + 2 * i] = {direction.wantsToRead() ? direction.from : -1, POLLIN, 0};
            fds[2 + 2 * i] = {direction.toFull ? direction.to : -1, POLLOUT, 0};
        }
        timespec timeout{};
        if (wake) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::nanoseconds>(*wake - Clock::now());
            timeout.tv_sec =
                static_cast<time_t>(std::max<std::int64_t>(0, wait.count()) / 1'000'000'000);
            timeout.tv_nsec =
                static_cast<long>(std::max<std::int64_t>(0, wait.count()) % 1'000'000'000);
        }
        if (::ppoll(fds, 5, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) return;
        if (fds[0].revents != 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[1 + 2 * i].revents != 0 && !directions[i].read(delay)) return;
        }
    }
}

}  // namespace

struct DelayProxy::Running {
    FileDescriptor listener;
    int stopPipe[2] = {-1, -1};
    std::vector<std::thread> relays;
    std::thread acceptor;

    void accept(const sockaddr_in& target, std::chrono::microseconds delay) {
        for (;;) {
            pollfd fds[] = {{stopPipe[0], POLLIN, 0}, {listener.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[0].revents != 0) return;
            if (fds[1].revents == 0) continue;
            FileDescriptor client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.get() < 0) continue;
            FileDescriptor server = TcpSocket();
            // A refused connection reaches the client as its connection closing.
            if (::connect(server.get(), reinterpret_cast<const sockaddr*>(&target),
                          sizeof target) != 0)
                continue;
            relays.emplace_back(Relay, std::move(client), std::move(server), delay, stopPipe[0]);
        }
    }

    ~Running() {
        if (stopPipe[1] >= 0) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &stop, 1);
        }
        if (acceptor.joinable()) acceptor.join();
        for (std::thread& relay : relays) relay.join();
        for (const int fd : stopPipe)
            if (fd >= 0) ::close(fd);
    }
};

DelayProxy::DelayProxy(const QString& listenHost, const QString& targetHost, quint16 port,
                       std::chrono::microseconds delay)
    : running_(std::make_unique<Running>()) {
    const sockaddr_in listenAddress = Address(listenHost, port);
    const sockaddr_in target = Address(targetHost, port);
    running_->listener = TcpSocket();
    const int on = 1;
    ::setsockopt(running_->listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(running_->listener.get(), reinterpret_cast<const sockaddr*>(&listenAddress),
               sizeof listenAddress) != 0)
        throw SystemError("cannot listen on " + listenHost.toStdString() + ":" +
                          std::to_string(port));
    if (::listen(running_->listener.get(), SOMAXCONN) != 0) throw SystemError("listen");
    if (::pipe2(running_->stopPipe, O_CLOEXEC) != 0) throw SystemError("pipe");
    running_->acceptor =
        std::thread([running = running_.get(), target, delay] { running->accept(target, delay); });
}

DelayProxy::~DelayProxy() = default;

}  // namespace bench
