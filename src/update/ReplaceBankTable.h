#pragma once

#include <QString>

#include "update/ProgressWindow.h"

namespace bankdir {

// How one company's replacement ended.
struct ReplaceOutcome {
    bool replaced = false;
    long rows = 0;        // rows written when replaced
    QString description;  // what failed otherwise
};

// Replaces every row of abanking in CurrentDatabase, through CompanyConnection, with the rows
// of the source: ABANKING.mdb in the program folder, or else abanking of the reference company
// database on serverName. The source is read completely before anything is deleted, and the
// delete and the copy are one transaction, so a failure leaves the company's rows as they were.
// A failure is shown in a message box ("Del_TempFile--->" and its description) and returned;
// it never reaches the caller as an exception.
ReplaceOutcome ReplaceBankTable(ProgressWindow& window, const QString& serverName);

}  // namespace bankdir
