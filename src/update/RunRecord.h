#pragma once

#include <QJsonObject>
#include <QString>

#include "history/RunLog.h"
#include "history/RunManifest.h"
#include "update/SourceDirectory.h"
#include "update/UpdateRun.h"

namespace bankdir {

// The source of a run as the run log names it: the Access file (path, size, time, SHA-256) or
// the reference company database.
QJsonObject DescribeSource(const SourceDirectory& source);

// Writes a run's companies to the run log (<state>/runs.log), each line stamped with the time,
// the run's id and start, the kind of run, the server, the user and the source. A log that
// cannot be written is shown once in a message box and never fails the run.
class RunRecorder {
  public:
    // A new run, starting now, of the kind run ("window", "unattended", "restore").
    RunRecorder(const QString& run, const QString& server);
    void setSource(QJsonObject source) { manifest_.source = std::move(source); }
    // The run as its run folder's manifest describes it.
    [[nodiscard]] const RunManifest& manifest() const { return manifest_; }

    void record(const CompanyResult& result);
    // entry's time, run id and start, run, server, user and source are filled in here.
    void record(RunLogEntry entry);

  private:
    RunLog log_;
    RunManifest manifest_;
};

}  // namespace bankdir
