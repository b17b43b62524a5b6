#include "update/UpdateRun.h"

#include <QCoreApplication>
#include <exception>
#include <mutex>

#include "db/Costs.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/StatementTemplate.h"
#include "history/BackupRuns.h"
#include "history/StaleTemporaryFiles.h"
#include "history/StateFolder.h"
#include "startup/Globals.h"
#include "startup/HeldMessages.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"
#include "startup/PrintableText.h"
#include "startup/ServerConnections.h"
#include "update/CompanyDatabase.h"
#include "update/CompanyList.h"
#include "update/CompanyWorkers.h"
#include "update/ConnectionsAhead.h"
#include "update/ReplaceBankTable.h"
#include "update/RunRecord.h"
#include "update/SourceDirectory.h"
#include "update/StopSignals.h"
#include "update/TerminalProgress.h"

namespace bankdir {
namespace {

enum Text { kWarning = 102, kCompleted = 103, kTitle = 104, kProcessing = 118, kNoCompany = 119 };

// Lets the window repaint and take input between companies.
void DoEvents() {
    QCoreApplication::processEvents();
}

void ReportRunFailure(const QString& description) {
    MsgBox(QStringLiteral("cmdBegin_Click--->") + description, vbInformation,
           LoadResString(kTitle));
}

CompanyResult Skipped(const CompanyRow& company) {
    return {QStringLiteral("kind %1, key %2")
                .arg(QuotedForPrinting(company.kind), QuotedForPrinting(company.key)),
            CompanyResult::Outcome::Skipped,
            0,
            false,
            {},
            {},
            {},
            {}};
}

// A later row of the company list naming a database replaced already in this run.
CompanyResult ListedAgainResult(const QString& database, const CompanyRow& company) {
    return {database,
            CompanyResult::Outcome::Skipped,
            0,
            false,
            QStringLiteral("listed again in PCOMPANY (key %1, kind %2)")
                .arg(QuotedForPrinting(company.key), QuotedForPrinting(company.kind)),
            {},
            {},
            {}};
}

CompanyResult Failed(const QString& database, const QString& description) {
    return {database, CompanyResult::Outcome::Failed, 0, false, description, {}, {}, {}};
}

// Where one company is worked on. A run that replaces one company at a time works in the
// window's thread, through the program's variables, and shows failures in message boxes; each
// company of a run that replaces several at once has its own connection and shows nothing, its
// result line tells its failure.
struct CompanySlot {
    ProgressWindow& window;
    QString& database;
    db::ConnectionPtr& connection;
    // Opens the connection to a database into connection; returns why it did not open.
    std::function<std::optional<db::Error>(const QString& database)> connect;
    bool inWindowThread;
};

// One company: its database named from the row, refused before any connection when the name
// cannot stand in a statement, then connected to and replaced.
ProcessedCompany ProcessCompany(CompanySlot slot, const SourceDirectory& source,
                                const ReplaceOptions& options, const CompanyRow& company) {
    const auto database = CompanyDatabaseName(company.kind, company.key);
    if (!database) return {Skipped(company)};
    slot.database = *database;
    if (slot.inWindowThread) DoEvents();
    slot.window.setDatabaseCaption(LoadResString(kProcessing) + slot.database);
    const auto report = [&slot](const QString& description) {
        if (slot.inWindowThread) ReportReplaceFailure(description);
    };
    try {
        CheckedBankTable(slot.database);
    } catch (const db::Error& refused) {
        report(refused.description());
        return {Failed(slot.database, refused.description())};
    }
    const auto connectFailure = [&] {
        const db::MeasuredPhase phase(QStringLiteral("connect"));
        return slot.connect(slot.database);
    }();
    if (connectFailure && db::IsServerUnreachable(*connectFailure))
        return {Failed(slot.database, connectFailure->description()), true};
    const ReplaceOutcome outcome =
        ReplaceBankTable(*slot.connection, slot.database, slot.window, source, options);
    if (!outcome.replaced && !outcome.declined) report(outcome.description);
    CompanyResult result =
        outcome.replaced ? CompanyResult{slot.database,
                                         CompanyResult::Outcome::Replaced,
                                         outcome.rows,
                                         outcome.verified,
                                         {},
                                         {},
                                         {},
                                         {}}
                         : Failed(slot.database, connectFailure ? connectFailure->description()
                                                                : outcome.description);
    if (outcome.stopped) result.outcome = CompanyResult::Outcome::RolledBack;
    result.verified = outcome.verified;
    result.rowsBefore = outcome.rowsBefore;
    result.backupFile = outcome.backupFile;
    result.changes = outcome.changes;
    return {result};
}

// Each company's database in list order, empty for a company whose name cannot stand in a
// statement (it is refused before any login) and for a database listed again (it is skipped).
QStringList PlainDatabases(const std::vector<CompanyRow>& companies,
                           const std::vector<bool>& listedAgain) {
    QStringList databases;
    for (std::size_t i = 0; i < companies.size(); ++i) {
        const auto database = CompanyDatabaseName(companies[i].kind, companies[i].key);
        databases << (database && db::IsRegularIdentifier(*database) && !listedAgain[i]
                          ? *database
                          : QString());
    }
    return databases;
}

// work, except for a database listed again, which is skipped before anything touches it.
CompanyWorkers::Work SkippingRepeatedListings(CompanyWorkers::Work work,
                                              const std::vector<CompanyRow>& companies,
                                              const std::vector<bool>& listedAgain) {
    return [work = std::move(work), &companies, &listedAgain](std::size_t i) {
        if (!listedAgain[i]) return work(i);
        const CompanyRow& company = companies[i];
        return ProcessedCompany{
            ListedAgainResult(*CompanyDatabaseName(company.kind, company.key), company)};
    };
}

// The name a company goes by in the run's output: its database, or its kind and key.
QString CompanyLabel(const CompanyRow& company) {
    const auto database = CompanyDatabaseName(company.kind, company.key);
    return database ? *database : Skipped(company).database;
}

// work, then ended with the company's result, in the worker's thread as soon as it is known.
// Whatever work throws fails that company alone (a db::Error is caught inside it already).
CompanyWorkers::Work TellingEachEnd(CompanyWorkers::Work work,
                                    const std::vector<CompanyRow>& companies,
                                    const std::function<void(const CompanyResult&)>& ended) {
    return [work = std::move(work), &companies, &ended](std::size_t i) {
        ProcessedCompany processed;
        try {
            processed = work(i);
        } catch (const std::exception& failure) {
            processed = {Failed(CompanyLabel(companies[i]),
                                QStringLiteral("unexpected failure: %1; nothing was changed.")
                                    .arg(QString::fromLocal8Bit(failure.what())))};
        }
        ended(processed.result);
        return processed;
    };
}

// How the run's companies are worked on: one at a time in the window's thread, or, for an
// unattended run with more than one job, that many at once, each with a connection of its own.
// An unattended run takes each company's connection from ahead (its logins are made ahead of
// the companies' turns); the window logs in when the company's turn comes.
CompanyWorkers::Work CompanyWork(ProgressWindow& window, const SourceDirectory& source,
                                 const ReplaceOptions& replace,
                                 const std::vector<CompanyRow>& companies,
                                 const RunOptions& options, ConnectionsAhead* ahead) {
    if (options.unattended && options.jobs > 1)
        return [server = window.serverName(), &source, &replace, &companies, ahead](std::size_t i) {
            SilentProgressWindow silent(server);
            QString database;
            db::ConnectionPtr connection;
            const auto connect = [ahead, i, &connection](const QString& /*name*/) {
                return ahead->take(i, connection);
            };
            return ProcessCompany({silent, database, connection, connect, false}, source, replace,
                                  companies[i]);
        };
    return [&window, &source, &replace, &companies, &options, ahead](std::size_t i) {
        const auto connect = [&window, ahead, i](const QString& name) {
            if (ahead == nullptr) return OpenCompanyConnection(window.serverName(), name);
            std::optional<db::Error> failure = ahead->take(i, CompanyConnection);
            if (failure) MsgBox(failure->description(), vbOKOnly);
            return failure;
        };
        HeldMessages companyMessages(options.unattended);
        ProcessedCompany processed =
            ProcessCompany({window, CurrentDatabase, CompanyConnection, connect, true}, source,
                           replace, companies[i]);
        if (processed.result.outcome == CompanyResult::Outcome::Failed)
            companyMessages.drop();  // its result line tells the failure
        return processed;
    };
}

// Removes each company's backups from runs before its last KeptBackupRuns(), never those of the
// run runInProgress, whose folder is backups; an invalid setting, a run order in doubt (then
// nothing is removed) and a folder that cannot be removed are reported.
void PruneOldBackups(const QString& runInProgress, const RunBackupFolder& backups) {
    const KeptRunsSetting kept = KeptBackupRuns();
    if (!kept.problem.isEmpty()) MsgBox(kept.problem, vbInformation, LoadResString(kTitle));
    if (const QString doubt = backups.orderInDoubt(); !doubt.isEmpty()) {
        MsgBox(QStringLiteral("No old backups were removed: %1, so which runs came last is not "
                              "certain.")
                   .arg(doubt),
               vbInformation, LoadResString(kTitle));
        return;
    }
    for (const QString& failure : PruneRunBackupFolders(BackupsFolder(), kept.runs, runInProgress))
        MsgBox(failure, vbInformation, LoadResString(kTitle));
}

// Removes what a run killed while writing a backup left behind; a file that cannot be removed
// is reported.
void RemoveStaleFiles() {
    for (const QString& failure : RemoveStaleTemporaryFiles(BackupsFolder()))
        MsgBox(failure, vbInformation, LoadResString(kTitle));
}

// The companies after the run stopped early, named as the run would have named them.
void AddNotAttempted(RunSummary& summary, const std::vector<CompanyRow>& companies,
                     std::size_t first, const QString& reason) {
    for (std::size_t i = first; i < companies.size(); ++i) {
        const auto database = CompanyDatabaseName(companies[i].kind, companies[i].key);
        if (!database) {
            summary.companies.push_back(Skipped(companies[i]));
            continue;
        }
        summary.companies.push_back(
            {*database, CompanyResult::Outcome::NotAttempted, 0, false, reason, {}, {}, {}});
    }
}

}  // namespace

RunSummary cmdBegin_Click(ProgressWindow& shownWindow, const RunOptions& options) {
    RunSummary summary;
    summary.dryRun = options.dryRun;
    std::unique_ptr<TerminalProgress> terminal = options.unattended
                                                     ? TerminalProgress::OnStandardError()
                                                     : std::make_unique<TerminalProgress>(nullptr);
    TerminalEchoWindow window(shownWindow, *terminal);
    bool busy = false;
    try {
        // Only an explicit Yes starts the run: a box closed any other way changes nothing.
        if (MsgBox(LoadResString(kWarning), vbYesNo | vbInformation | vbDefaultButton2,
                   LoadResString(kTitle)) != vbYes)
            return summary;
        // Backups and the log go nowhere another user could read, change or swap them.
        if (!options.dryRun) {
            CheckStateFolder();
            RemoveStaleFiles();
        }
        {
            // Without a person, the line that ends the run tells why the list could not be
            // read, once; the window shows the opener's box as it always has.
            HeldMessages keyMessages(options.unattended);
            if (const auto failure = OpenKeyConnection(window.serverName(), kKeyDatabase);
                failure && options.unattended) {
                keyMessages.drop();
                throw failure->withDescription(
                    QStringLiteral("The company list (PCOMPANY of %1) could not be read: %2")
                        .arg(kKeyDatabase, failure->description()));
            }
        }
        db::Recordset companyRows;
        OpenCompanyList(companyRows);
        const long count = companyRows.RecordCount();
        if (count < 1) {
            MsgBox(LoadResString(kNoCompany), vbInformation, LoadResString(kTitle));
            return summary;
        }
        window.EnableButtons(false);
        busy = true;
        window.Processing(100, {});
        const std::vector<CompanyRow> companies = ReadCompanies(companyRows, count);
        companyRows.Close();
        const std::vector<bool> listedAgain = ListedAgain(companies);

        // A dry run writes nothing anywhere: no backup, no log line.
        std::optional<RunRecorder> recorder;
        if (!options.dryRun)
            recorder.emplace(
                options.unattended ? QStringLiteral("unattended") : QStringLiteral("window"),
                window.serverName());
        // Each company is recorded (run log, onCompanyEnded) as soon as it ends, whatever the
        // companies before it in the list are still doing: a run killed then loses no more
        // than the companies in flight.
        std::mutex endedMutex;
        const std::function<void(const CompanyResult&)> ended = [&](const CompanyResult& result) {
            const std::lock_guard lock(endedMutex);
            if (recorder) recorder->record(result);
            if (options.onCompanyEnded) options.onCompanyEnded(result);
        };
        // Companies that never started, recorded from the run's own thread.
        const auto recordFrom = [&](std::size_t first) {
            for (std::size_t i = first; i < summary.companies.size(); ++i)
                ended(summary.companies[i]);
        };

        // Without a person, the first companies are logged into while the source is read, and
        // each next one while a company's rows are written, when the run mostly waits for the
        // server: as many ahead as companies are replaced at once.
        std::optional<ConnectionsAhead> ahead;
        if (options.unattended) {
            ahead.emplace(window.serverName(), PlainDatabases(companies, listedAgain),
                          static_cast<std::size_t>(options.jobs));
            ahead->fill();
        }

        SourceDirectory source;
        try {
            const db::MeasuredPhase phase(QStringLiteral("read the source, once"));
            source = ReadSourceDirectory(window.serverName());
        } catch (const db::Error& unreadable) {
            // Without a person, the result lines tell it.
            if (!options.unattended) ReportReplaceFailure(unreadable.description());
            AddNotAttempted(summary, companies, 0, unreadable.description());
            recordFrom(0);
            window.EnableButtons(true);
            return summary;
        }
        if (recorder) recorder->setSource(DescribeSource(source));

        RunBackupFolder backups(BackupsFolder(), recorder ? recorder->manifest() : RunManifest{});
        const IncomingDirectory incoming(source.rows);
        ReplaceOptions replace;
        replace.incoming = &incoming;
        replace.dryRun = options.dryRun;
        // Without a person, a source that would rewrite a directory wholesale is refused unless
        // the command line allows it; in the window, the person is asked.
        replace.largeChange = options.allowLargeChange ? LargeChangeRule::Allow
                              : options.unattended     ? LargeChangeRule::Refuse
                                                       : LargeChangeRule::Ask;
        replace.backups = options.backup && !options.dryRun ? &backups : nullptr;
        if (options.dryRun && options.backup) replace.backupProblem = BackupsFolderWriteProblem();
        if (ahead) replace.onWritingRows = [&ahead] { ahead->fill(); };
        // Results are taken in list order, so output and log lines come in that order too.
        QString unreachableAt;  // the company for which the server could not be reached
        {
            CompanyWorkers workers(
                options.jobs, companies.size(),
                TellingEachEnd(
                    SkippingRepeatedListings(CompanyWork(window, source, replace, companies,
                                                         options, ahead ? &*ahead : nullptr),
                                             companies, listedAgain),
                    companies, ended));
            for (std::size_t i = 0; i < companies.size(); ++i) {
                const std::size_t first = summary.companies.size();
                terminal->startCompany(static_cast<int>(i + 1), static_cast<int>(companies.size()),
                                       CompanyLabel(companies[i]));
                std::optional<ProcessedCompany> processed = workers.result(i);
                if (!processed) {
                    AddNotAttempted(summary, companies, i,
                                    StopRequested()
                                        ? QStringLiteral("stopped by signal %1").arg(StopSignal())
                                        : QStringLiteral("server unreachable"));
                    recordFrom(first);
                    break;
                }
                if (processed->serverUnreachable && unreachableAt.isEmpty())
                    unreachableAt = processed->result.database;
                summary.companies.push_back(std::move(processed->result));
            }
        }
        terminal->clear();
        if (const int signal = StopSignal(); signal != 0) {
            // Stopped: no pruning, no completion message; the caller says what became of it.
            summary.stopSignal = signal;
            window.EnableButtons(true);
            return summary;
        }
        if (replace.backups != nullptr) PruneOldBackups(recorder->manifest().id, backups);
        window.ShowProgress(100, {});
        window.EnableButtons(true);
        busy = false;
        if (!unreachableAt.isEmpty()) {
            ReportRunFailure(QStringLiteral("The server %1 cannot be reached; the run stopped at "
                                            "%2 and the companies after it were not attempted.")
                                 .arg(window.serverName(), unreachableAt));
            return summary;
        }
        // A dry run changed nothing, so it does not say that the update is finished.
        if (!options.dryRun)
            MsgBox(LoadResString(kCompleted), vbInformation, LoadResString(kTitle));
        summary.completed = true;
    } catch (const db::Error& failure) {
        ReportRunFailure(failure.description());
        if (busy) window.EnableButtons(true);
    }
    return summary;
}

}  // namespace bankdir
