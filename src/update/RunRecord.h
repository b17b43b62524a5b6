#pragma once

#include <QJsonObject>
#include <QString>

#include "history/RunLog.h"
#include "update/SourceDirectory.h"
#include "update/UpdateRun.h"

namespace bankdir {

// The source of a run as the run log names it: the Access file (path, size, time, SHA-256) or
// the reference company database.
QJsonObject DescribeSource(const SourceDirectory& source);

// Writes a run's companies to the run log (<state>/runs.log), each line stamped with the time,
// the kind of run, the server, the user and the source. A log that cannot be written is shown
// once in a message box and never fails the run.
class RunRecorder {
  public:
    RunRecorder(QString run, QString server);
    void setSource(QJsonObject source) { source_ = std::move(source); }

    void record(const CompanyResult& result);
    // entry's time, run, server, user and source are filled in here.
    void record(RunLogEntry entry);

  private:
    RunLog log_;
    QString run_;
    QString server_;
    QString user_;
    QJsonObject source_;
};

}  // namespace bankdir
