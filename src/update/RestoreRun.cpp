#include "update/RestoreRun.h"

#include <QDir>
#include <QFileInfo>

#include "db/Error.h"
#include "db/Recordset.h"
#include "history/BackupRuns.h"
#include "history/RunManifest.h"
#include "history/SourceDescription.h"
#include "history/StaleTemporaryFiles.h"
#include "history/StateFolder.h"
#include "history/TableBackup.h"
#include "history/TrustedPath.h"
#include "startup/Globals.h"
#include "startup/HeldMessages.h"
#include "startup/MessageBox.h"
#include "startup/PrintableText.h"
#include "startup/ServerConnections.h"
#include "startup/ServerSettings.h"
#include "update/CompanyDatabase.h"
#include "update/CompanyList.h"
#include "update/ReplaceBankTable.h"
#include "update/RestoreCompany.h"
#include "update/RestoreRunFolder.h"
#include "update/RunRecord.h"
#include "update/SourceDirectory.h"
#include "update/TerminalProgress.h"

namespace bankdir {
namespace {

constexpr int kAllRestored = 0;
constexpr int kCompanyFailed = 1;
constexpr int kNothingToRestore = 2;

void Fail(const QString& text) {
    MsgBox(text, vbOKOnly);
}

// The databases a backup may be restored into: every company of PCOMPANY and the reference
// database. Throws db::Error when the company list cannot be read.
QStringList RestorableDatabases(const QString& server) {
    if (const auto failure = OpenKeyConnection(server, kKeyDatabase)) throw *failure;
    db::Recordset list;
    OpenCompanyList(list);
    QStringList databases{kReferenceDatabase};
    if (const long count = list.RecordCount(); count > 0)
        for (const CompanyRow& company : ReadCompanies(list, count))
            if (const auto database = CompanyDatabaseName(company.kind, company.key))
                databases << *database;
    list.Close();
    return databases;
}

// The database a backup file is for, spelt as the company list spells it; the file's name alone
// never chooses a database that is not a company. Throws db::Error otherwise.
QString RestorableDatabase(const QString& file, const QStringList& databases) {
    const QString name = QFileInfo(file).completeBaseName();
    for (const QString& database : databases)
        if (database.compare(name, Qt::CaseInsensitive) == 0) return database;
    throw db::Error(db::Error::kNotFound,
                    QStringLiteral("The database %1 is not a company of the company list "
                                   "(PCOMPANY of %2) nor the reference database %3; its backup "
                                   "%4 is not restored.")
                        .arg(name, kKeyDatabase, kReferenceDatabase, file));
}

}  // namespace

int RunRestore(const RestoreOptions& options, QTextStream& out) {
    RunBackups backups;
    try {
        // The name becomes part of a file name: only a plain name may.
        if (options.company) CheckedBankTable(*options.company);
        // The restore keeps the rows it replaces, and its log, in the state folder.
        CheckStateFolder();
        for (const QString& failure : RemoveStaleTemporaryFiles(BackupsFolder())) Fail(failure);
        backups = FindRunBackups(options.runFolder, options.company);
    } catch (const db::Error& refused) {
        Fail(refused.description());
        return kNothingToRestore;
    }

    // --force is for the folders of earlier versions, which have no manifest: every backup of
    // this version has its check line, and one without it was cut short.
    const bool earlierVersionFolder = !PathExists(QDir(backups.folder).filePath(kManifestFile));
    if (options.force && !earlierVersionFolder)
        Fail(QStringLiteral("--force is not used: the run folder %1 holds %2, so this version "
                            "wrote its backups, and each must match its check line.")
                 .arg(backups.folder, kManifestFile));
    const UncheckedBackups unchecked =
        options.force && earlierVersionFolder ? UncheckedBackups::Accept : UncheckedBackups::Refuse;

    // The server as the window shows it.
    const QString server = ServerSetting(QStringLiteral("ServerName"));
    RunRecorder recorder(QStringLiteral("restore"), server);
    recorder.setSource(DescribeRestoredRun(backups.folder));
    RunBackupFolder safetyBackups(BackupsFolder(), recorder.manifest());
    QStringList databases;
    QString notAttempted;
    try {
        databases = RestorableDatabases(server);
    } catch (const db::Error& unreadable) {
        notAttempted =
            QStringLiteral("the company list cannot be read: ") + unreadable.description();
    }
    const std::unique_ptr<TerminalProgress> terminal = TerminalProgress::OnStandardError();
    int status = kAllRestored;
    for (qsizetype i = 0; i < backups.files.size(); ++i) {
        const QString& file = backups.files[i];
        RunLogEntry entry;
        entry.database = QFileInfo(file).completeBaseName();
        entry.restoredFrom = file;
        if (!notAttempted.isEmpty()) {
            entry.outcome = QStringLiteral("not attempted");
            entry.error = notAttempted;
        } else {
            terminal->startCompany(static_cast<int>(i + 1), static_cast<int>(backups.files.size()),
                                   entry.database);
            HeldMessages companyMessages(true);
            QString safetyBackup;
            try {
                entry.database = RestorableDatabase(file, databases);
                CheckedBankTable(entry.database);
                if (const auto failure = OpenCompanyConnection(server, entry.database)) {
                    if (db::IsServerUnreachable(*failure))
                        notAttempted = QStringLiteral("server unreachable");
                    throw *failure;
                }
                safetyBackup = safetyBackups.fileFor(entry.database);
                const RestoreCounts counts = RestoreCompanyTable(*CompanyConnection, entry.database,
                                                                 file, safetyBackup, unchecked);
                entry.outcome = QStringLiteral("restored");
                entry.verified = true;
                entry.rowsBefore = counts.rowsBefore;
                entry.rowsAfter = counts.rowsAfter;
            } catch (const db::Error& failure) {
                entry.outcome = QStringLiteral("failed");
                entry.error = failure.description();
                companyMessages.drop();  // its result line tells the failure
            }
            // A failure after the backup was written leaves it, and the rows it holds, as they are.
            if (!safetyBackup.isEmpty() && QFileInfo::exists(safetyBackup))
                entry.backupFile = safetyBackup;
            terminal->clear();
        }
        if (entry.outcome == QLatin1String("restored")) {
            out << EscapedForPrinting(entry.database) << " restored " << *entry.rowsAfter
                << " rows, replacing " << *entry.rowsBefore << " rows\n";
        } else {
            out << EscapedForPrinting(entry.database) << ' ' << entry.outcome << ": "
                << PrintableLine(entry.error) << '\n';
            status = kCompanyFailed;
        }
        out.flush();
        recorder.record(entry);
    }
    return status;
}

}  // namespace bankdir
