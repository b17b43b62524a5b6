/*
 * Writes one edit-log row from the values held on the object. WriteLog needs a connection, opens
 * it if it is closed, and starts a transaction. It then inserts the six values as bound parameters
 * and commits, returning false after a rollback when the insert or the commit fails.
 */
#include "common/clsEditLog.h"

#include "common/RuntimeError.h"
#include "db/Error.h"
#include "db/Value.h"

bool clsEditLog::WriteLog() {
    if (!connection_) {
        throw bankdir::runtime_error::ObjectNotSet();
    }
    if (connection_->State() != db::adStateOpen) {
        connection_->Open(QString(), QString(), QString(), -1);
    }
    // BeginTrans stands outside the try, so its failure reaches the caller as a db::Error instead
    // of a false result.
    connection_->BeginTrans();
    try {
        connection_->Execute(
            QStringLiteral("insert into "
                           "EditLog(ptlogin,ptloginname,ptlogindatetime,Ptloginact,Ptloginactmeno,"
                           "Ptsoftkind) values(?,?,?,?,?,?)"),
            {db::Value(login_), db::Value(loginName_),
             db::Value(loginDateTime_.toString(QLatin1String(kDateTimeFormat))),
             db::Value(loginAct_), db::Value(loginActMemo_), db::Value(softKind_)});
        connection_->CommitTrans();
        return true;
    } catch (const db::Error&) {
        try {
            connection_->RollbackTrans();
        } catch (const db::Error&) {
            // The entry is lost either way; the caller learns it from the result.
        }
        return false;
    }
}
