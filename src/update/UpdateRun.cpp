#include "update/UpdateRun.h"

#include <QCoreApplication>

#include "db/Error.h"
#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/MessageBox.h"
#include "startup/MessageTexts.h"
#include "startup/ServerConnections.h"
#include "update/CompanyDatabase.h"
#include "update/ReplaceBankTable.h"

namespace bankdir {
namespace {

const QString kKeyDatabase = QStringLiteral("QWKEYDBKO50");
enum Text { kWarning = 102, kCompleted = 103, kTitle = 104, kProcessing = 118, kNoCompany = 119 };

// Lets the window repaint and take input between companies.
void DoEvents() {
    QCoreApplication::processEvents();
}

CompanyResult ProcessCompany(ProgressWindow& window, const QString& kind, const QString& key) {
    const auto database = CompanyDatabaseName(kind, key);
    if (!database)
        return {QStringLiteral("kind \"%1\", key \"%2\"").arg(kind, key),
                CompanyResult::Outcome::Skipped,
                0,
                {}};
    CurrentDatabase = *database;
    DoEvents();
    window.setDatabaseCaption(LoadResString(kProcessing) + CurrentDatabase);
    OpenCompanyConnection(window.serverName(), CurrentDatabase);
    const ReplaceOutcome outcome = ReplaceBankTable(window, window.serverName());
    return {CurrentDatabase,
            outcome.replaced ? CompanyResult::Outcome::Replaced : CompanyResult::Outcome::Failed,
            outcome.rows, outcome.description};
}

}  // namespace

RunSummary cmdBegin_Click(ProgressWindow& window) {
    RunSummary summary;
    bool busy = false;
    try {
        if (MsgBox(LoadResString(kWarning), vbYesNo | vbInformation | vbDefaultButton2,
                   LoadResString(kTitle)) == vbNo)
            return summary;
        OpenKeyConnection(window.serverName(), kKeyDatabase);
        db::Recordset companies;
        companies.Open(QStringLiteral("Select CP_KEYID,CP_KIND FROM PCOMPANY"), KeyConnection,
                       db::adOpenDynamic, db::adLockOptimistic, -1);
        const long count = companies.RecordCount();
        if (count < 1) {
            MsgBox(LoadResString(kNoCompany), vbInformation, LoadResString(kTitle));
            return summary;
        }
        window.EnableButtons(false);
        busy = true;
        window.Processing(100, {});
        companies.MoveFirst();
        for (long row = 1; row <= count; ++row) {
            const QString kind = companies.Field(QStringLiteral("CP_KIND")).toText();
            const QString key = companies.Field(QStringLiteral("CP_KEYID")).toText();
            summary.companies.push_back(ProcessCompany(window, kind, key));
            companies.MoveNext();
        }
        companies.Close();
        window.ShowProgress(100, {});
        window.EnableButtons(true);
        busy = false;
        MsgBox(LoadResString(kCompleted), vbInformation, LoadResString(kTitle));
        summary.completed = true;
    } catch (const db::Error& failure) {
        MsgBox(QStringLiteral("cmdBegin_Click--->") + failure.description(), vbInformation,
               LoadResString(kTitle));
        if (busy) window.EnableButtons(true);
    }
    return summary;
}

}  // namespace bankdir
