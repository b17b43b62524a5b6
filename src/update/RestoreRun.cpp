#include "update/RestoreRun.h"

#include <QDir>
#include <QFileInfo>

#include "db/Error.h"
#include "history/BackupRuns.h"
#include "history/StateFolder.h"
#include "startup/Globals.h"
#include "startup/HeldMessages.h"
#include "startup/MessageBox.h"
#include "startup/ServerConnections.h"
#include "startup/ServerSettings.h"
#include "update/ReplaceBankTable.h"
#include "update/RestoreCompany.h"
#include "update/RunRecord.h"
#include "update/TerminalProgress.h"

namespace bankdir {
namespace {

constexpr int kAllRestored = 0;
constexpr int kCompanyFailed = 1;
constexpr int kNothingToRestore = 2;

std::optional<QString> FindRunFolder(const QString& runFolder) {
    if (QFileInfo(runFolder).isDir()) return runFolder;
    const QString underState = QDir(BackupsFolder()).filePath(runFolder);
    if (!runFolder.contains(QLatin1Char('/')) && QFileInfo(underState).isDir()) return underState;
    return std::nullopt;
}

// The backup files to restore, in database order.
QStringList BackupFiles(const QString& folder, const std::optional<QString>& company) {
    if (company) return {QDir(folder).filePath(*company + QStringLiteral(".csv"))};
    QStringList files;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        files << QDir(folder).filePath(name);
    return files;
}

void Fail(const QString& text) {
    MsgBox(text, vbOKOnly);
}

}  // namespace

int RunRestore(const QString& runFolder, const std::optional<QString>& company, QTextStream& out) {
    if (company) {
        // The name becomes a file name and goes into statements: only a plain name may.
        try {
            CheckedBankTable(*company);
        } catch (const db::Error& refused) {
            Fail(refused.description());
            return kNothingToRestore;
        }
    }
    const auto folder = FindRunFolder(runFolder);
    if (!folder) {
        Fail(QStringLiteral("There is no backup run folder %1 (nor %2).")
                 .arg(runFolder, QDir(BackupsFolder()).filePath(runFolder)));
        return kNothingToRestore;
    }
    const QStringList files = BackupFiles(*folder, company);
    if (files.isEmpty()) {
        Fail(QStringLiteral("The run folder %1 holds no backup (*.csv).").arg(*folder));
        return kNothingToRestore;
    }

    // The server as the window shows it.
    const QString server = ServerSetting(QStringLiteral("ServerName"));
    RunRecorder recorder(QStringLiteral("restore"), server);
    RunBackupFolder backups(BackupsFolder(), QDateTime::currentDateTime());
    const std::unique_ptr<TerminalProgress> terminal = TerminalProgress::OnStandardError();
    int status = kAllRestored;
    bool serverUnreachable = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString database = QFileInfo(files[i]).completeBaseName();
        RunLogEntry entry;
        entry.database = database;
        entry.backupFile = files[i];
        if (serverUnreachable) {
            entry.outcome = QStringLiteral("not attempted");
            entry.error = QStringLiteral("server unreachable");
        } else {
            terminal->startCompany(static_cast<int>(i + 1), static_cast<int>(files.size()),
                                   database);
            HeldMessages companyMessages(true);
            try {
                CheckedBankTable(database);
                if (!QFileInfo(files[i]).isFile())
                    throw db::Error(db::Error::kNotFound,
                                    QStringLiteral("There is no backup file %1.").arg(files[i]));
                if (const auto failure = OpenCompanyConnection(server, database)) {
                    serverUnreachable = db::IsServerUnreachable(*failure);
                    throw *failure;
                }
                const RestoreCounts counts = RestoreCompanyTable(
                    *CompanyConnection, database, files[i], backups.fileFor(database));
                entry.outcome = QStringLiteral("restored");
                entry.rowsBefore = counts.rowsBefore;
                entry.rowsAfter = counts.rowsAfter;
            } catch (const db::Error& failure) {
                entry.outcome = QStringLiteral("failed");
                entry.error = failure.description();
                companyMessages.drop();  // its result line tells the failure
            }
            terminal->clear();
        }
        if (entry.outcome == QLatin1String("restored")) {
            out << database << " restored " << *entry.rowsAfter << " rows, replacing "
                << *entry.rowsBefore << " rows\n";
        } else {
            out << database << ' ' << entry.outcome << ": " << SingleLine(entry.error) << '\n';
            status = kCompanyFailed;
        }
        out.flush();
        recorder.record(entry);
    }
    return status;
}

}  // namespace bankdir
