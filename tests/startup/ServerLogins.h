#pragma once

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace startuptest {

// Lets the test server accept one more login (test data only): a role in the database server
// and an entry in the connection pooler's user list, which is then reloaded.
void addServerLogin(const QString& login, const QString& password);

// A server stand-in on a Unix socket that hangs up on every connection and counts them; a
// client whose server name is blank reaches it when PGHOST names socketFolder().
class HangingUpServer {
  public:
    HangingUpServer();
    ~HangingUpServer();
    HangingUpServer(const HangingUpServer&) = delete;
    HangingUpServer& operator=(const HangingUpServer&) = delete;

    [[nodiscard]] QString socketFolder() const { return folder_.path(); }
    [[nodiscard]] int connectionCount() const { return count_.load(); }

  private:
    QTemporaryDir folder_;
    int listener_ = -1;
    std::atomic<int> count_{0};
    std::thread thread_;
};

}  // namespace startuptest
