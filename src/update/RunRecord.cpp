/*
 * Turns each company's result into a run-log line and stamps it with the run's shared details.
 * RunRecorder opens the log and creates the run's manifest once. record(CompanyResult) maps the
 * outcome to its log word and derives the row counts, then hands the entry to record(RunLogEntry),
 * which copies the id, start, kind, server, user and source from the manifest and appends the
 * line. A line recorded before setSource carries the manifest's earlier source.
 */
#include "update/RunRecord.h"

#include "history/SourceDescription.h"
#include "history/StateFolder.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"

namespace bankdir {
namespace {

constexpr int kTitleText = 104;

// These words are what the log's outcome field holds; the empty string after the switch is reached
// only for a value outside the five enumerators.
QString OutcomeName(CompanyResult::Outcome outcome) {
    switch (outcome) {
        case CompanyResult::Outcome::Replaced:
            return QStringLiteral("replaced");
        case CompanyResult::Outcome::Skipped:
            return QStringLiteral("skipped");
        case CompanyResult::Outcome::Failed:
            return QStringLiteral("failed");
        case CompanyResult::Outcome::RolledBack:
            return QStringLiteral("rolled back");
        case CompanyResult::Outcome::NotAttempted:
            return QStringLiteral("not attempted");
    }
    return {};
}

}  // namespace

QJsonObject DescribeSource(const SourceDirectory& source) {
    return source.fromAccessFile ? DescribeSourceFile(source.origin)
                                 : DescribeSourceDatabase(source.origin);
}

// The failure callback shows the log's text in an information box whose title is resource text
// kTitleText.
RunRecorder::RunRecorder(const QString& run, const QString& server)
    : log_(RunLogPath(),
           [](const QString& failure) {
               MsgBox(failure, vbInformation, LoadResString(kTitleText));
           }),
      manifest_(NewRun(run, server, CurrentUserName())) {}

void RunRecorder::record(const CompanyResult& result) {
    RunLogEntry entry;
    entry.database = result.database;
    entry.outcome = OutcomeName(result.outcome);
    entry.verified = result.verified;
    entry.rowsBefore = result.rowsBefore;
    // A company that was not replaced keeps the rows it had.
    entry.rowsAfter = result.outcome == CompanyResult::Outcome::Replaced
                          ? std::optional<long>(result.rows)
                          : result.rowsBefore;
    entry.backupFile = result.backupFile;
    // Added, removed and changed counts are logged only for a replaced company that has a change
    // summary; otherwise they stay unset.
    if (result.outcome == CompanyResult::Outcome::Replaced && result.changes) {
        entry.rowsAdded = result.changes->added;
        entry.rowsRemoved = result.changes->removed;
        entry.rowsChanged = result.changes->changed;
    }
    if (result.outcome != CompanyResult::Outcome::Replaced) entry.error = result.description;
    record(std::move(entry));
}

void RunRecorder::record(RunLogEntry entry) {
    entry.time = QDateTime::currentDateTime();
    entry.runId = manifest_.id;
    entry.runStarted = manifest_.started;
    entry.run = manifest_.run;
    entry.server = manifest_.server;
    entry.user = manifest_.user;
    entry.source = manifest_.source;
    log_.append(entry);
}

}  // namespace bankdir
