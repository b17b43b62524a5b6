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
#include "update/SourceDirectory.h"

namespace bankdir {
namespace {

const QString kKeyDatabase = QStringLiteral("QWKEYDBKO50");
enum Text { kWarning = 102, kCompleted = 103, kTitle = 104, kProcessing = 118, kNoCompany = 119 };

struct CompanyRow {
    QString kind;
    QString key;
};

// Lets the window repaint and take input between companies.
void DoEvents() {
    QCoreApplication::processEvents();
}

void ReportRunFailure(const QString& description) {
    MsgBox(QStringLiteral("cmdBegin_Click--->") + description, vbInformation,
           LoadResString(kTitle));
}

std::vector<CompanyRow> ReadCompanies(db::Recordset& companies, long count) {
    std::vector<CompanyRow> rows;
    companies.MoveFirst();
    for (long row = 1; row <= count; ++row) {
        rows.push_back({companies.Field(QStringLiteral("CP_KIND")).toText(),
                        companies.Field(QStringLiteral("CP_KEYID")).toText()});
        companies.MoveNext();
    }
    return rows;
}

CompanyResult Skipped(const CompanyRow& company) {
    return {QStringLiteral("kind \"%1\", key \"%2\"").arg(company.kind, company.key),
            CompanyResult::Outcome::Skipped,
            0,
            {}};
}

CompanyResult Failed(const QString& description) {
    return {CurrentDatabase, CompanyResult::Outcome::Failed, 0, description};
}

// One company: its database named from the row, refused before any connection when the name
// cannot stand in a statement, then connected to and replaced.
CompanyResult ProcessCompany(ProgressWindow& window, const SourceDirectory& source,
                             const CompanyRow& company, bool* serverUnreachable) {
    const auto database = CompanyDatabaseName(company.kind, company.key);
    if (!database) return Skipped(company);
    CurrentDatabase = *database;
    DoEvents();
    window.setDatabaseCaption(LoadResString(kProcessing) + CurrentDatabase);
    try {
        CheckedBankTable(CurrentDatabase);
    } catch (const db::Error& refused) {
        ReportReplaceFailure(refused.description());
        return Failed(refused.description());
    }
    const auto connectFailure = OpenCompanyConnection(window.serverName(), CurrentDatabase);
    if (connectFailure && db::IsServerUnreachable(*connectFailure)) {
        *serverUnreachable = true;
        return Failed(connectFailure->description());
    }
    const ReplaceOutcome outcome = ReplaceBankTable(window, source);
    if (outcome.replaced)
        return {CurrentDatabase, CompanyResult::Outcome::Replaced, outcome.rows, {}};
    return Failed(connectFailure ? connectFailure->description() : outcome.description);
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
        summary.companies.push_back({*database, CompanyResult::Outcome::NotAttempted, 0, reason});
    }
}

}  // namespace

RunSummary cmdBegin_Click(ProgressWindow& window) {
    RunSummary summary;
    bool busy = false;
    try {
        // Only an explicit Yes starts the run: a box closed any other way changes nothing.
        if (MsgBox(LoadResString(kWarning), vbYesNo | vbInformation | vbDefaultButton2,
                   LoadResString(kTitle)) != vbYes)
            return summary;
        OpenKeyConnection(window.serverName(), kKeyDatabase);
        db::Recordset companyRows;
        companyRows.Open(QStringLiteral("Select CP_KEYID,CP_KIND FROM PCOMPANY"), KeyConnection,
                         db::adOpenDynamic, db::adLockOptimistic, -1);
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

        SourceDirectory source;
        try {
            source = ReadSourceDirectory(window.serverName());
        } catch (const db::Error& unreadable) {
            ReportReplaceFailure(unreadable.description());
            AddNotAttempted(summary, companies, 0, unreadable.description());
            window.EnableButtons(true);
            return summary;
        }

        bool serverUnreachable = false;
        for (std::size_t i = 0; i < companies.size() && !serverUnreachable; ++i) {
            summary.companies.push_back(
                ProcessCompany(window, source, companies[i], &serverUnreachable));
            if (serverUnreachable)
                AddNotAttempted(summary, companies, i + 1, QStringLiteral("server unreachable"));
        }
        window.ShowProgress(100, {});
        window.EnableButtons(true);
        busy = false;
        if (serverUnreachable) {
            ReportRunFailure(QStringLiteral("The server %1 cannot be reached; the run stopped at "
                                            "%2 and the companies after it were not attempted.")
                                 .arg(window.serverName(), CurrentDatabase));
            return summary;
        }
        MsgBox(LoadResString(kCompleted), vbInformation, LoadResString(kTitle));
        summary.completed = true;
    } catch (const db::Error& failure) {
        ReportRunFailure(failure.description());
        if (busy) window.EnableButtons(true);
    }
    return summary;
}

}  // namespace bankdir
