#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace bankdir {

// What one company of a run came to, as the run log records it.
struct RunLogEntry {
    QDateTime time;        // when the company's work ended
    QString runId;         // the run's id (RunManifest.h), the same on every line of the run
    QDateTime runStarted;  // when the run started
    QString run;           // "window", "unattended" or "restore"
    QString server;        // the SQL Server
    QString user;          // the operating-system user who ran the program
    QJsonObject source;    // see SourceDescription.h; empty for a restore
    QString database;      // the company database
    std::optional<long> rowsBefore;
    std::optional<long> rowsAfter;
    // What the replacement changed, row by row (see DirectoryChanges.h), when it was compared.
    std::optional<long> rowsAdded;
    std::optional<long> rowsRemoved;
    std::optional<long> rowsChanged;
    QString outcome;  // "replaced", "failed", "skipped", "not attempted", "restored"
    // The company's rows were read back before the commit and were exactly the rows written.
    bool verified = false;
    QString backupFile;    // the backup of rowsBefore; empty when none was written
    QString restoredFrom;  // the backup file a restore put back; empty otherwise
    QString error;         // why it failed; empty otherwise
};

// The entry as one line of JSON ending in a line break; absent values are null.
QByteArray RunLogLine(const RunLogEntry& entry);

// The name of the user running the program.
QString CurrentUserName();

// Appends entries to the run log, one line each, to a file readable by its owner only. Its
// folder and the file must be ones no other user could have made or swapped (TrustedPath.h); a
// link is never followed. Writing the log never fails a run: the first failure is handed to
// reportFailure (once per RunLog) and the entries go on being tried.
class RunLog {
  public:
    RunLog(QString path, std::function<void(const QString&)> reportFailure);
    void append(const RunLogEntry& entry);

  private:
    QString path_;
    std::function<void(const QString&)> reportFailure_;
    bool failureReported_ = false;
};

}  // namespace bankdir
