#include "startup/Logins.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "db/Error.h"
#include "startup/IniFile.h"

namespace bankdir {

namespace {

constexpr int kFileNotFound = 53;

// Qt reads an unquoted value holding commas as a list; the login file means one text.
QString textOf(const QVariant& value) {
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

LoginPair readLogin(const QString& group) {
    const QString fileName = LoginSettingsFile();
    if (!QFileInfo(fileName).isFile()) {
        throw db::Error(kFileNotFound, QStringLiteral("The login settings file %1 is missing.")
                                           .arg(QDir::toNativeSeparators(fileName)));
    }
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(group);
    LoginPair pair{textOf(settings.value(QStringLiteral("Login"))),
                   textOf(settings.value(QStringLiteral("Password")))};
    if (settings.status() != QSettings::NoError || pair.login.isEmpty()) {
        throw db::Error(kFileNotFound,
                        QStringLiteral("The login settings file %1 gives no login in [%2].")
                            .arg(QDir::toNativeSeparators(fileName), group));
    }
    return pair;
}

}  // namespace

QString LoginSettingsFile() {
    return QDir(SettingsFolder(ProgramFolder(), QStringLiteral("DATA")))
        .filePath(QStringLiteral("logins.ini"));
}

LoginPair DefaultLogin() {
    return readLogin(QStringLiteral("DefaultLogin"));
}

LoginPair BuiltInLogin() {
    return readLogin(QStringLiteral("BuiltInLogin"));
}

}  // namespace bankdir
