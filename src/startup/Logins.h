#pragma once

#include <QString>

namespace bankdir {

struct LoginPair {
    QString login;
    QString password;
};

// The login settings file: logins.ini in the program's DATA folder, shipped with the program;
// its name is found without regard to letter case.
QString LoginSettingsFile();

// The two fixed logins, read afresh from the login settings file at each call (its format is
// PlainIniFile's). A missing, unreadable, malformed or incomplete file throws db::Error naming
// the file (never a password).
LoginPair DefaultLogin();  // key and company connections while UseBuiltInLogin is false
LoginPair BuiltInLogin();  // start-up fallback; reference company database

}  // namespace bankdir
