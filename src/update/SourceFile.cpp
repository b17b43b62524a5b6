#include "update/SourceFile.h"

#include <QDir>
#include <QFileInfo>

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "db/StatementTemplate.h"
#include "startup/IniFile.h"
#include "startup/ServerSettings.h"
#include "startup/SettingsFile.h"

namespace bankdir {

namespace {

const QString kSourceFileName = QStringLiteral("ABANKING.mdb");
constexpr int kOpenTimeLimitSeconds = 30;
constexpr int kNoTimeLimit = 0;

// AccessCodePage in DATA/Server.ini names the Windows code page of an Access 97 file's text; it
// goes to the Access backend as its connection-string key, which reads Big5 (950) without it.
const QString kCodePageSetting = QStringLiteral("AccessCodePage");
const QString kCodePageKey = QStringLiteral("Jet3 Code Page");

}  // namespace

QString GetAppPath() {
    return StripTrailingBackslash(ProgramFolder());
}

QString SourceFilePath(const QString& programFolder) {
    return programFolder + QDir::separator() + kSourceFileName;
}

std::optional<QString> FindSourceFile(const QString& programFolder) {
    const QString exact = SourceFilePath(programFolder);
    if (QFileInfo(exact).isFile()) return exact;
    const QString other = EntryIgnoringCase(
        programFolder.isEmpty() ? QDir::rootPath() : programFolder, kSourceFileName, QDir::Files);
    if (QFileInfo(other).isFile()) return other;
    return std::nullopt;
}

QString OpenAccessCnn(const QString& mdbFile, db::ConnectionPtr& connection) {
    try {
        connection = std::make_shared<db::Connection>();
        // A path holding ";" or braces is written as {...}, so it cannot end the value early or
        // add keys; every other path stands as it is.
        QString text =
            db::ReplacePlaceholder(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;") +
                                       QStringLiteral("Data Source=[@mdbFile];") +
                                       QStringLiteral("Persist Security Info=False"),
                                   QStringLiteral("[@mdbFile]"), db::quoteConnectionValue(mdbFile));
        if (const QString codePage = ServerSetting(kCodePageSetting); !codePage.isEmpty())
            text += QLatin1Char(';') + kCodePageKey + QLatin1Char('=') +
                    db::quoteConnectionValue(codePage);
        connection->SetConnectionTimeout(kOpenTimeLimitSeconds);
        connection->SetCommandTimeout(kNoTimeLimit);
        connection->SetCursorLocation(db::adUseClient);
        connection->Open(text, {}, {}, -1);
        return QStringLiteral("0");
    } catch (const db::Error& error) {
        return QStringLiteral("OpenAccessCnn->") + error.description();
    }
}

}  // namespace bankdir
