#pragma once

#include <QString>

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
// UseBuiltInLogin chooses. A failure is shown in a message box with its description; the
// variable then holds the new, unopened connection.
void OpenKeyConnection(const QString& server, const QString& database);
void OpenCompanyConnection(const QString& server, const QString& database);

}  // namespace bankdir
