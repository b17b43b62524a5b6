/*
 * Answers two questions about the unixODBC setup. The first is whether a driver with a given name
 * is registered, asked of the driver manager by enumerating its drivers. The second is which file
 * it reads registrations from, worked out from ODBCSYSINI and ODBCINSTINI.
 */
#include "startup/OdbcDrivers.h"

#include <sql.h>
#include <sqlext.h>

#include <QDir>
#include <array>

namespace bankdir {

bool OdbcDriverRegistered(const QString& name) {
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return false;
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    bool found = false;
    std::array<SQLCHAR, 512> driver{};
    std::array<SQLCHAR, 2048> attributes{};
    SQLSMALLINT driverLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Driver names are ASCII in practice; one too long for the buffer is cut and cannot match.
    while (!found && SQL_SUCCEEDED(SQLDrivers(
                         environment, direction, driver.data(),
                         static_cast<SQLSMALLINT>(driver.size()), &driverLength, attributes.data(),
                         static_cast<SQLSMALLINT>(attributes.size()), &attributesLength))) {
        // The first call starts at the head of the list and each later call takes the next driver.
        // The loop stops at a match, or when SQLDrivers reports no more entries or fails.
        direction = SQL_FETCH_NEXT;
        found = QString::fromUtf8(reinterpret_cast<const char*>(driver.data()))
                    .compare(name, Qt::CaseInsensitive) == 0;
    }
    // Reached on every path once the environment was allocated, whether or not a driver matched.
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return found;
}

QString OdbcDriversFile() {
    // Example: with ODBCSYSINI=/opt/odbc and ODBCINSTINI unset, the result is
    // /opt/odbc/odbcinst.ini; with neither variable set, it is /etc/odbcinst.ini.
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString name = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    return QDir(folder).filePath(name);
}

}  // namespace bankdir
