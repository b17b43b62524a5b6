#pragma once

#include <QString>
#include <optional>

#include "db/Connection.h"
#include "db/Error.h"

namespace bankdir {

// The connection string for a SQL Server database through the driver "SQL Server". A value
// that could end its piece or add a key of its own is written in ODBC's {...} form.
QString ServerConnectionString(const QString& server, const QString& login, const QString& password,
                               const QString& database);

// Opens ServerConnection on the Master database of the server that Server.ini names, with the
// login of Server.ini or, when that is refused or no server is named, the built-in login; sets
// UseBuiltInLogin accordingly. A Server.ini that exists but cannot be read is reported in a
// message box and then counts as one without values. Throws db::Error when the last attempt
// fails.
void OpenServerConnection();

// Open KeyConnection / CompanyConnection on database of server with the login that
// UseBuiltInLogin chooses. A failure is shown in a message box with its description and
// returned, so the caller can tell why; the variable then holds the new, unopened connection.
// A company connection bounds its statements by CompanyTimeLimitSeconds().
std::optional<db::Error> OpenKeyConnection(const QString& server, const QString& database);
std::optional<db::Error> OpenCompanyConnection(const QString& server, const QString& database);
// As OpenCompanyConnection, into target, and showing nothing: for a thread other than the
// window's, which may show no message box.
std::optional<db::Error> OpenCompanyConnectionQuietly(db::ConnectionPtr& target,
                                                      const QString& server,
                                                      const QString& database);

// How long a company's statements, the wait for its table lock included, may take: the
// CompanyTimeLimit of Server.ini in seconds, 30 when it is missing or not a positive number.
int CompanyTimeLimitSeconds();

// How long a login to the server may take: the LoginTimeLimit of Server.ini in seconds, 15 when
// it is missing or not a positive number. It bounds the logins of the start-up, key, company and
// reference company connections; a login that does not complete in time counts as the server
// being unreachable.
int LoginTimeLimitSeconds();

}  // namespace bankdir
