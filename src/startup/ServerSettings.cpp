/*
 * Looks up values of Server.ini in the DATA settings folder beside the program, trimmed, and reads
 * a whole-number setting above zero with a fallback.
 */
#include "startup/ServerSettings.h"

#include "startup/IniFile.h"

namespace bankdir {

QString ServerSettingsFolder() {
    return SettingsFolder(ProgramFolder(), QStringLiteral("DATA"));
}

QString ServerSetting(const QString& key) {
    return TrimBlanks(GetIniValue(key, kServerSettingsFile, ServerSettingsFolder()));
}

int PositiveServerSetting(const QString& key, int fallback) {
    bool isNumber = false;
    const int value = ServerSetting(key).toInt(&isNumber);
    // "0", "-5" and "10s" all give fallback, as does a missing key.
    return isNumber && value > 0 ? value : fallback;
}

}  // namespace bankdir
