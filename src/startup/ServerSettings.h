#pragma once

#include <QString>

namespace bankdir {

// The program's settings file, Server.ini in the data folder beside the program.
inline const QString kServerSettingsFile = QStringLiteral("Server.ini");
QString ServerSettingsFolder();

// The value of key in Server.ini as GetIniValue reads it (upper case), without blanks around it;
// empty text when it is missing.
QString ServerSetting(const QString& key);

// A whole-number setting of Server.ini above 0, or fallback when it is missing or is not such a
// number.
int PositiveServerSetting(const QString& key, int fallback);

}  // namespace bankdir
