#pragma once

#include <QString>
#include <vector>

#include "update/ProgressWindow.h"

namespace bankdir {

// What became of one company of a run.
struct CompanyResult {
    enum class Outcome { Replaced, Skipped, Failed, NotAttempted };
    QString database;  // the company database, or "kind K, key X" for a skipped company
    Outcome outcome = Outcome::Skipped;
    long rows = 0;
    QString description;  // why it failed or was not attempted: the first cause
};

// What a run did: whether it reached its completion message, and each company's result.
struct RunSummary {
    bool completed = false;
    std::vector<CompanyResult> companies;
};

// The update run behind the start button: confirmation, company list from PCOMPANY of the key
// database, the source read once, one bank table replacement per company, completion message.
// Companies whose kind is neither T nor S are skipped. A source that cannot be read, or a server
// that can no longer be reached, ends the run with the companies left not attempted. A failure
// of the run itself is shown in a message box and returns the window to idle.
RunSummary cmdBegin_Click(ProgressWindow& window);

}  // namespace bankdir
