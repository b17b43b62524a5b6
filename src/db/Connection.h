#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "db/Backend.h"

namespace db {

enum ObjectState { adStateClosed = 0, adStateOpen = 1 };
enum CursorLocation { adUseServer = 2, adUseClient = 3 };

// A database connection. The connection string picks the backend: "Driver=..." goes to ODBC,
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=..." to the Access-file reader.
// Dropping an open connection closes it.
class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] int CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    // What messages call the command time-out, such as the setting it comes from; "the command
    // time-out" when empty.
    [[nodiscard]] const QString& CommandTimeoutName() const { return commandTimeoutName_; }
    void SetCommandTimeoutName(const QString& name) { commandTimeoutName_ = name; }
    [[nodiscard]] int ConnectionTimeout() const { return connectionTimeout_; }
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    [[nodiscard]] const QString& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text) { connectionString_ = text; }
    [[nodiscard]] int CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(int location) { cursorLocation_ = location; }

    // Opens with connectionString, or with the one set before when it is empty. A user or
    // password given here is added as Uid / Pwd. Synchronous; failure throws db::Error.
    // An ODBC connection keeps its login and command time-outs on the program's side too, for a
    // server that stops answering (see openWatchedSession).
    void Open(const QString& connectionString = {}, const QString& user = {},
              const QString& password = {}, int options = -1);
    [[nodiscard]] int State() const { return session_ ? adStateOpen : adStateClosed; }
    void Close();

    // Runs a statement that returns no rows. A statement that touches no row is success.
    void Execute(const QString& statement, int options = -1);
    // The same with "?" markers in statement bound to parameters, in order.
    void Execute(const QString& statement, const std::vector<Value>& parameters);

    // The kind of database server the open connection reaches (see Session::dbmsName).
    [[nodiscard]] QString DbmsName();

    void BeginTrans();
    // A commit or rollback that fails closes the connection: the server rolls back what the
    // transaction did, and nothing of it can be committed afterwards.
    void CommitTrans();
    void RollbackTrans();
    // Rolls back the transaction in progress, if any, on a failure path: a connection that is
    // gone has had its transaction abandoned by the server already, so nothing is thrown.
    void AbandonTrans() noexcept;

    // The open session; throws db::Error when the connection is closed.
    Session& session();

  private:
    void endTransaction(const std::function<void(Session&)>& completion);

    int commandTimeout_ = 30;
    QString commandTimeoutName_;
    int connectionTimeout_ = 15;
    int cursorLocation_ = adUseServer;
    QString connectionString_;
    // After the settings above: closing the session reads the command time-out.
    std::unique_ptr<Session> session_;
    bool inTransaction_ = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace db
