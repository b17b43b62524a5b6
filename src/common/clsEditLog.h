#pragma once

#include <QDateTime>
#include <QString>

#include "db/Connection.h"

// Writes entries of the accounting system's edit log: one row of table EditLog per WriteLog,
// from the six values held, inside a transaction on the connection it is given.
class clsEditLog {
  public:
    // The form in which LoginDateTime is written to ptlogindatetime, e.g. 2026/01/05 14:03:09.
    static constexpr const char* kDateTimeFormat = "yyyy/MM/dd HH:mm:ss";

    void SetCnnAdo(const db::ConnectionPtr& New_Value) { connection_ = New_Value; }
    [[nodiscard]] const db::ConnectionPtr& CnnAdo() const { return connection_; }

    void SetLogin(const QString& value) { login_ = value; }
    [[nodiscard]] const QString& Login() const { return login_; }
    void SetLoginName(const QString& value) { loginName_ = value; }
    [[nodiscard]] const QString& LoginName() const { return loginName_; }
    void SetLoginDateTime(const QDateTime& value) { loginDateTime_ = value; }
    [[nodiscard]] const QDateTime& LoginDateTime() const { return loginDateTime_; }
    void SetLoginAct(const QString& value) { loginAct_ = value; }
    [[nodiscard]] const QString& LoginAct() const { return loginAct_; }
    void SetLoginActMemo(const QString& value) { loginActMemo_ = value; }
    [[nodiscard]] const QString& LoginActMemo() const { return loginActMemo_; }
    void SetSoftKind(const QString& value) { softKind_ = value; }
    [[nodiscard]] const QString& SoftKind() const { return softKind_; }

    // Inserts one EditLog row with the values held, every value a bound parameter, and commits.
    // Opens a closed connection first (with the connection string it carries) and leaves it
    // open. Returns false, after rolling back, when the insert or the commit fails. Without a
    // connection (db::Error 91), or when the connection cannot be opened or the transaction
    // cannot begin, throws db::Error and nothing is written.
    bool WriteLog();

  private:
    QString login_;
    QString loginName_;
    // The zero date-time of the accounting system's platform, until a caller sets one.
    QDateTime loginDateTime_{QDate(1899, 12, 30), QTime(0, 0)};
    QString loginAct_;
    QString loginActMemo_;
    QString softKind_;
    db::ConnectionPtr connection_;
};
