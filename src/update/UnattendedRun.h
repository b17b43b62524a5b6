#pragma once

#include <QString>
#include <functional>

#include "startup/MessageBox.h"
#include "update/UpdateRun.h"

namespace bankdir {

// Message boxes of a run without a person: the confirmation is answered Yes; every other box
// is written as one line "title: text" to standard error and answered OK at once.
class UnattendedMessageBox : public MessageBoxService {
  public:
    int show(const QString& text, int flags, const QString& title) override;
};

// The line that tells what became of a company: its database, then "replaced N rows", "skipped"
// (with ": why" when it says why, as for a database listed again), "failed: description",
// "rolled back: description" or "not attempted: reason"; in a dry run "would replace B rows with
// N rows" and "would fail: description". Without a line break.
QString CompanyLine(const CompanyResult& company, bool dryRun);

// Prints each company's line to standard output as soon as the company ends (RunOptions::
// onCompanyEnded), from whichever thread ended it.
std::function<void(const CompanyResult&)> PrintEachCompanyAsItEnds(bool dryRun);

// "stopped by signal 15: N replaced, M rolled back, K not attempted", for a run that a signal
// stopped.
QString StoppedLine(const RunSummary& summary);

// 0 when the run ended with its completion message and no company failed, 1 otherwise.
int RunExitStatus(const RunSummary& summary);

}  // namespace bankdir
