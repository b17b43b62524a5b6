#pragma once

#include <QString>

namespace bankdir {

// Whether unixODBC knows a driver by name (odbcinst.ini, in the folder that ODBCSYSINI names or
// the system's), letter case aside. A connection string's "Driver={name}" needs one.
bool OdbcDriverRegistered(const QString& name);

// The file in which unixODBC looks drivers up, as it finds it: odbcinst.ini (or the name that
// ODBCINSTINI gives) in the folder that ODBCSYSINI names, or else in /etc.
QString OdbcDriversFile();

}  // namespace bankdir
