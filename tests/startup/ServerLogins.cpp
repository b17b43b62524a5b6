/*
 * Gives tests extra logins on the shared test server and a local Unix-socket server that drops
 * every connection. addServerLogin probes the login with a real connection first. Only when that
 * fails does it create the role, append the pair to the pooler's user list under
 * KOS_TEST_SERVER_DIR and send the pooler SIGHUP, then poll the probe until the login works.
 * HangingUpServer binds and listens in its constructor, then accepts on a background thread,
 * counting and closing each client. Its destructor shuts the listener down so that the blocked
 * accept fails and the thread can be joined.
 */
#include "ServerLogins.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <cstring>
#include <stdexcept>

#include "db/Connection.h"
#include "db/Error.h"
#include "startup/ServerConnections.h"
#include "support/TestServer.h"

namespace startuptest {

namespace {

QString serverStateFile(const QString& relativePath) {
    return qEnvironmentVariable("KOS_TEST_SERVER_DIR") + "/" + relativePath;
}

// Any db::Error from Open counts as a login that does not work; other exceptions propagate to the
// caller.
bool loginWorks(const QString& login, const QString& password) {
    try {
        db::Connection connection;
        connection.Open(bankdir::ServerConnectionString(testsupport::serverHost(), login, password,
                                                        QStringLiteral("Master")));
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace

void addServerLogin(const QString& login, const QString& password) {
    // Probing first makes repeated calls for the same login add no second role and no second
    // user-list line.
    if (loginWorks(login, password)) return;
    testsupport::runSql("Master", QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2' "
                                                 "IN ROLE kos_owners;")
                                      .arg(login, password));
    QFile users(serverStateFile("pgbouncer/userlist.txt"));
    // Append keeps the entries already in the list.
    if (!users.open(QIODevice::Append)) throw std::runtime_error("cannot extend the user list");
    users.write(QStringLiteral("\"%1\" \"%2\"\n").arg(login, password).toUtf8());
    users.close();

    QFile pidFile(serverStateFile("pgbouncer/pgbouncer.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) throw std::runtime_error("connection pooler not found");
    ::kill(pidFile.readLine().trimmed().toInt(), SIGHUP);
    // The pooler reloads in its own time; wait a bounded while for the login to work.
    for (int attempt = 0; attempt < 200 && !loginWorks(login, password); ++attempt) {
        // 200 waits of 25 ms give the pooler about five seconds, plus the time each probe takes.
        QThread::msleep(25);
    }
}

HangingUpServer::HangingUpServer() {
    const std::string path = (folder_.path() + "/.s.PGSQL.5432").toStdString();
    // The address is value-initialised and strncpy copies at most sizeof(sun_path) - 1 bytes, so
    // sun_path always ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        throw std::runtime_error("cannot listen on " + path);
    }
    // The thread uses this, so it must be joined before the members go; count_ is atomic because
    // connectionCount reads it from the test's thread.
    thread_ = std::thread([this] {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;  // the listener was shut down
            // The client is counted before it is closed, so a test that sees the hang-up also sees
            // the count.
            ++count_;
            ::close(client);
        }
    });
}

HangingUpServer::~HangingUpServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // shutdown makes the blocked accept return an error, so the loop ends and join returns instead
    // of waiting for another client.
    thread_.join();
}

}  // namespace startuptest
