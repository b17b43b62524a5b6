/*
 * Opens and closes one backend session chosen by the connection string, and tracks whether a
 * transaction is in progress on it. Open parses the stored string and appends any given
 * credentials. It then routes a string with a Driver key to an ODBC session wrapped by
 * openWatchedSession, and the Jet provider to the Access reader; anything else fails. Every other
 * call reaches the backend through session(), which throws while closed. A commit or rollback that
 * throws drops the session, so the connection then reads as closed.
 */
#include "db/Connection.h"

#include "db/Error.h"
#include "db/SecretMask.h"
#include "db/WatchedSession.h"

namespace db {
namespace {

// The one provider the Access-file reader answers to.
const QString kAccessProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

}  // namespace

Connection::~Connection() = default;

void Connection::Open(const QString& connectionString, const QString& user, const QString& password,
                      int /*options*/) {
    // Refuses a second Open, so a live session is never silently replaced.
    if (session_)
        throw Error(Error::kBadArgument, QStringLiteral("The connection is already open."));
    // An empty argument keeps the string set earlier through SetConnectionString.
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    auto target = db::ConnectionString::parse(connectionString_);
    if (!user.isEmpty() || !password.isEmpty()) {
        // The credentials go after the original pairs, and value() returns the first match, so a
        // Uid or Pwd already in the string wins over the ones given here. Quoting keeps a password
        // holding ";" from adding keys of its own.
        target = db::ConnectionString::parse(connectionString_ + QStringLiteral(";Uid=") +
                                             quoteConnectionValue(user) + QStringLiteral(";Pwd=") +
                                             quoteConnectionValue(password));
    }
    // The password is taken before opening, so that any error text echoing it can be masked below.
    const QString secret = target.value(QStringLiteral("Pwd"));
    try {
        // Driver is tested first: a string with both Driver and Provider goes to ODBC.
        if (target.contains(QStringLiteral("Driver"))) {
            session_ = openWatchedSession(
                [&target](int driverLoginSeconds) {
                    return openOdbcSession(target, driverLoginSeconds);
                },
                connectionTimeout_, target.describeTarget(),
                {[this] { return commandTimeout_; }, [this] { return commandTimeoutName_; }});
        } else if (target.value(QStringLiteral("Provider"))
                       .compare(kAccessProvider, Qt::CaseInsensitive) == 0) {
            session_ = openAccessSession(target);
        } else {
            throw Error(Error::kBadArgument,
                        QStringLiteral("The connection string names neither an ODBC driver nor "
                                       "the provider %1.")
                            .arg(kAccessProvider));
        }
    } catch (const Error& error) {
        // The number and SQLSTATE are kept; only the description loses the password.
        throw error.withDescription(maskSecret(error.description(), secret));
    }
}

void Connection::Close() {
    if (!session_) throw Error(Error::kClosed, QStringLiteral("The connection is not open."));
    session_.reset();
    // Close itself sends no rollback; the flag is cleared so a reopened connection starts outside
    // a transaction.
    inTransaction_ = false;
}

Session& Connection::session() {
    if (!session_)
        throw Error(Error::kClosed,
                    QStringLiteral("Operation is not allowed when the connection is closed."));
    return *session_;
}

void Connection::Execute(const QString& statement, int /*options*/) {
    Execute(statement, std::vector<Value>{});
}

void Connection::Execute(const QString& statement, const std::vector<Value>& parameters) {
    // The command time-out is read at each call, so a change after Open applies to later
    // statements.
    session().execute(statement, parameters, commandTimeout_);
}

QString Connection::DbmsName() {
    return session().dbmsName();
}

void Connection::BeginTrans() {
    if (inTransaction_)
        throw Error(Error::kBadArgument, QStringLiteral("A transaction is already in progress."));
    session().beginTransaction();
    // Set only after the session accepted the begin, so a failed begin records no transaction.
    inTransaction_ = true;
}

void Connection::CommitTrans() {
    if (!inTransaction_)
        throw Error(Error::kBadArgument, QStringLiteral("No transaction is in progress."));
    // Cleared before the commit, so whether it succeeds or throws the connection no longer counts
    // a transaction as open.
    inTransaction_ = false;
    endTransaction([](Session& session) { session.commit(); });
}

void Connection::AbandonTrans() noexcept {
    if (!inTransaction_) return;
    try {
        // On a closed connection, session() throws kClosed inside endTransaction; that error is
        // swallowed here too.
        RollbackTrans();
    } catch (const Error&) {
        // The connection is gone; the server has abandoned the transaction with it.
    }
}

void Connection::RollbackTrans() {
    if (!inTransaction_)
        throw Error(Error::kBadArgument, QStringLiteral("No transaction is in progress."));
    inTransaction_ = false;
    endTransaction([](Session& session) { session.rollback(); });
}

void Connection::endTransaction(const std::function<void(Session&)>& completion) {
    try {
        // session() is called inside the try, so a closed connection also passes through the
        // catch, where the reset does nothing.
        completion(session());
    } catch (const Error&) {
        // The transaction's fate is unknown and the session cannot go back to autocommit
        // without committing it: the connection is closed, and the server rolls back.
        session_.reset();
        throw;
    }
}

}  // namespace db
