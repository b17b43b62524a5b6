#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <chrono>

// The test server's connection pooler (pgbouncer) stopped with SIGSTOP: it accepts TCP
// connections (the kernel completes them) but reads and answers nothing, as a paused server or
// a dropped VPN link does. Every client of the test server is affected, so tests that use it
// must not run beside others (the suite runs one test at a time).
namespace testsupport {

class FrozenPooler {
  public:
    // Stops the pooler. A helper process resumes it after atMost even if the test dies first.
    explicit FrozenPooler(std::chrono::seconds atMost);
    // Resumes the pooler, also when the test failed.
    ~FrozenPooler();
    FrozenPooler(const FrozenPooler&) = delete;
    FrozenPooler& operator=(const FrozenPooler&) = delete;

    void resume();

  private:
    pid_t pooler_ = 0;
    qint64 deadMansSwitch_ = 0;
};

}  // namespace testsupport
