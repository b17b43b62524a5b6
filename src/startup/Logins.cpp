/*
 * Reads the two fixed logins from logins.ini in the program's DATA folder. Each call parses the
 * file afresh with PlainIniFile and takes Login and Password from the named section.
 */
#include "startup/Logins.h"

#include "db/Error.h"
#include "startup/IniFile.h"
#include "startup/PlainIniFile.h"
#include "startup/SettingsFile.h"

namespace bankdir {

namespace {

LoginPair readLogin(const QString& section) {
    const QString fileName = LoginSettingsFile();
    const PlainIniFile file = PlainIniFile::read(fileName, QStringLiteral("login settings file"));
    LoginPair pair{file.value(section, QStringLiteral("Login")),
                   file.value(section, QStringLiteral("Password"))};
    // Only an empty or absent Login throws, as kFileNotFound; an empty Password is accepted. The
    // message names the file and the section, never the password.
    if (pair.login.isEmpty()) {
        throw db::Error(PlainIniFile::kFileNotFound,
                        QStringLiteral("The login settings file %1 gives no login in [%2].")
                            .arg(SettingsFileName(fileName), section));
    }
    return pair;
}

}  // namespace

QString LoginSettingsFile() {
    return SettingsFilePath(SettingsFolder(ProgramFolder(), QStringLiteral("DATA")),
                            QStringLiteral("logins.ini"));
}

LoginPair DefaultLogin() {
    return readLogin(QStringLiteral("DefaultLogin"));
}

LoginPair BuiltInLogin() {
    return readLogin(QStringLiteral("BuiltInLogin"));
}

}  // namespace bankdir
