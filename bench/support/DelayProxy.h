#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace bench {

// A TCP proxy on the loopback that stands for a slow network link: it listens on
// listenHost:port, forwards each connection to targetHost:port and hands every chunk of bytes
// on a fixed delay after it arrived, in each direction, in order. Chunks do not wait for each
// other and the bandwidth is not limited: a chunk that arrives at t leaves at t + delay.
// A connection's TCP handshake itself is not delayed (a real link charges one round trip more
// per connection).
class DelayProxy {
  public:
    // Listens at once; throws std::runtime_error when the address cannot be bound.
    DelayProxy(const QString& listenHost, const QString& targetHost, quint16 port,
               std::chrono::microseconds delay);
    // Closes every connection.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

  private:
    struct Running;
    std::unique_ptr<Running> running_;
};

}  // namespace bench
