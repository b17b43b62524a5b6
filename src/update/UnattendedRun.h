#pragma once

#include <QTextStream>

#include "startup/MessageBox.h"
#include "update/UpdateRun.h"

namespace bankdir {

// Message boxes of a run without a person: the confirmation is answered Yes; every other box
// is written as one line "title: text" to standard error and answered OK at once.
class UnattendedMessageBox : public MessageBoxService {
  public:
    int show(const QString& text, int flags, const QString& title) override;
};

// Writes one line per company: its database, then "replaced N rows", "skipped" (with ": why"
// when it says why, as for a database listed again), "failed: description" or "not attempted:
// reason"; after a dry run "would replace B rows with N rows" and "would fail: description".
void PrintRunSummary(const RunSummary& summary, QTextStream& out);

// 0 when the run ended with its completion message and no company failed, 1 otherwise.
int RunExitStatus(const RunSummary& summary);

}  // namespace bankdir
