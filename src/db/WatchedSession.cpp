#include "db/WatchedSession.h"

#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/Error.h"
#include "db/ProcessSockets.h"
#include "db/Watchdog.h"

namespace db {
namespace {

// The step between the program's limits and the driver's and server's own: a statement's
// time-out is left to the server (and driver) this much longer before the program ends the
// connection, so their answer is heard; a login's time-out is given to the driver this much
// later than the program keeps it, so a login that runs out always fails the same way.
constexpr int kAnswerGraceSeconds = 3;

// seconds and the step, as a whole number of seconds.
int withGrace(int seconds) {
    return seconds > std::numeric_limits<int>::max() - kAnswerGraceSeconds
               ? seconds
               : seconds + kAnswerGraceSeconds;
}

const QString kLoginTimeOut = QStringLiteral("HYT00");
const QString kLinkFailure = QStringLiteral("08S01");

Error loginTimedOut(const QString& target, int seconds) {
    return {Error::kTimedOut,
            QStringLiteral("Could not connect to %1: the login did not complete within %2 s (the "
                           "login time-out).")
                .arg(target)
                .arg(seconds),
            kLoginTimeOut};
}

class WatchedSession final : public Session {
  public:
    WatchedSession(std::unique_ptr<Session> inner, std::vector<HeldSocket> sockets, QString target,
                   CommandTimeLimit commandLimit)
        : inner_(std::move(inner)),
          sockets_(std::move(sockets)),
          target_(std::move(target)),
          commandLimit_(std::move(commandLimit)) {}

    // Closing talks to the server too (a driver may free its prepared statements there), so it
    // is bounded like a transaction's end.
    ~WatchedSession() override {
        std::optional<Watch> watch;
        arm(watch, commandLimit_.seconds());
        inner_.reset();
    }

    void execute(const QString& statement, const std::vector<Value>& parameters,
                 int timeoutSeconds) override {
        watched(timeoutSeconds, Step::Statement,
                [&] { inner_->execute(statement, parameters, timeoutSeconds); });
    }

    RowSet query(const QString& statement, const std::vector<Value>& parameters,
                 int timeoutSeconds) override {
        RowSet rows;
        watched(timeoutSeconds, Step::Query,
                [&] { rows = inner_->query(statement, parameters, timeoutSeconds); });
        return rows;
    }

    // An insert of many rows sends several statements, each bounded by timeoutSeconds on its
    // own: the limit starts again each time a statement's rows have landed, so a server that
    // stops answering is given up after one limit, however many statements are left.
    void insert(const QString& table, const QStringList& columns, const std::vector<Row>& rows,
                int timeoutSeconds, IdentityValues identity, const RowsWritten& written) override {
        watched(timeoutSeconds, Step::Insert, [&](std::optional<Watch>& watch) {
            inner_->insert(table, columns, rows, timeoutSeconds, identity,
                           [&](std::size_t rowsSoFar) {
                               if (watch)
                                   watch->restart(std::chrono::seconds(withGrace(timeoutSeconds)));
                               if (written) written(rowsSoFar);
                           });
        });
    }

    [[nodiscard]] QString dbmsName() const override {
        if (abandoned_) throw *abandoned_;
        return inner_->dbmsName();
    }

    void beginTransaction() override {
        watched(commandLimit_.seconds(), Step::Begin, [&] { inner_->beginTransaction(); });
        inTransaction_ = true;
    }

    // A transaction's end is bounded like its start; whatever the answer, it is over.
    void commit() override {
        inTransaction_ = false;
        watched(commandLimit_.seconds(), Step::Commit, [&] { inner_->commit(); });
    }

    void rollback() override {
        inTransaction_ = false;
        watched(commandLimit_.seconds(), Step::Rollback, [&] { inner_->rollback(); });
    }

  private:
    enum class Step { Statement, Query, Insert, Begin, Commit, Rollback };

    // Starts watch: once seconds (0: no bound) and the step after them have passed, it ends the
    // session's connections.
    void arm(std::optional<Watch>& watch, int seconds) const {
        if (seconds <= 0 || sockets_.empty()) return;
        watch.emplace(std::chrono::seconds(withGrace(seconds)), [this] {
            for (const HeldSocket& socket : sockets_) socket.shutDown();
        });
    }

    // Runs call, which sends the server a statement bounded by seconds, on the driver within
    // seconds; past them, the session is abandoned. A call that sends several statements is
    // handed the watch, to restart it as each one is answered.
    template <typename Call>
    void watched(int seconds, Step step, Call&& call) {
        if (abandoned_) throw *abandoned_;
        std::optional<Watch> watch;
        arm(watch, seconds);
        try {
            if constexpr (std::is_invocable_v<Call, std::optional<Watch>&>)
                call(watch);
            else
                call();
        } catch (const Error&) {
            if (!watch || !watch->end()) throw;
            throw abandon(seconds, step);
        }
        // The answer came as the limit passed: it stands, but the connection is gone.
        if (watch && watch->end()) abandon(seconds, step);
    }

    // Closes the session for good after its connection was ended; the failure every later call
    // gets.
    const Error& abandon(int seconds, Step step) {
        QString outcome;
        if (step == Step::Commit)
            outcome = QStringLiteral(", so whether the transaction was committed is not known");
        else if (inTransaction_ || step == Step::Rollback)
            outcome = QStringLiteral(", so the server rolls back the open transaction");
        const QString limitName = commandLimit_.name();
        abandoned_.emplace(
            Error::kTimedOut,
            QStringLiteral("The server did not answer within %1 s (%2) while %3 on %4; the "
                           "connection was closed%5.")
                .arg(seconds)
                .arg(limitName.isEmpty() ? QStringLiteral("the command time-out") : limitName,
                     describe(step), target_, outcome),
            kLinkFailure);
        inTransaction_ = false;
        // The driver's connection goes first, then our hold on its sockets, which closes them.
        inner_.reset();
        sockets_.clear();
        return *abandoned_;
    }

    static QString describe(Step step) {
        switch (step) {
            case Step::Statement:
                return QStringLiteral("running a statement");
            case Step::Query:
                return QStringLiteral("reading rows");
            case Step::Insert:
                return QStringLiteral("inserting rows");
            case Step::Begin:
                return QStringLiteral("starting a transaction");
            case Step::Commit:
                return QStringLiteral("committing a transaction");
            case Step::Rollback:
                return QStringLiteral("rolling back a transaction");
        }
        return {};
    }

    std::unique_ptr<Session> inner_;
    std::vector<HeldSocket> sockets_;
    QString target_;
    CommandTimeLimit commandLimit_;
    bool inTransaction_ = false;
    std::optional<Error> abandoned_;
};

}  // namespace

std::unique_ptr<Session> openWatchedSession(
    const std::function<std::unique_ptr<Session>(int driverLoginSeconds)>& login, int loginSeconds,
    const QString& target, CommandTimeLimit commandLimit) {
    // Logins take turns, so the connections that appear while one is under way are its own.
    static std::mutex loginTurn;
    const std::lock_guard turn(loginTurn);
    const SocketInodes before = OpenSocketInodes();
    std::unique_ptr<Session> session;
    if (loginSeconds <= 0) {
        session = login(0);
    } else {
        // Touched by the watchdog's thread only, until the watch ends.
        SocketInodes ended = before;
        Watch watch(std::chrono::seconds(loginSeconds), [&ended] {
            for (const HeldSocket& socket : HoldTcpSocketsExcept(ended)) {
                socket.shutDown();
                ended.insert(socket.inode());
            }
        });
        try {
            session = login(withGrace(loginSeconds));
        } catch (const Error&) {
            if (!watch.end()) throw;
            throw loginTimedOut(target, loginSeconds);
        }
        if (watch.end()) {
            session.reset();
            throw loginTimedOut(target, loginSeconds);
        }
    }
    return std::make_unique<WatchedSession>(std::move(session), HoldTcpSocketsExcept(before),
                                            target, std::move(commandLimit));
}

}  // namespace db
