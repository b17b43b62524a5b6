#include "update/UnattendedRun.h"

#include <algorithm>
#include <cstdio>

#include "update/TerminalProgress.h"

namespace bankdir {

int UnattendedMessageBox::show(const QString& text, int flags, const QString& title) {
    if ((flags & vbYesNo) == vbYesNo) return vbYes;
    TerminalProgress::ClearStandardErrorLine();
    std::fprintf(stderr, "%s\n", qUtf8Printable(MessageLine(text, title)));
    std::fflush(stderr);
    return vbOK;
}

void PrintRunSummary(const RunSummary& summary, QTextStream& out) {
    for (const CompanyResult& company : summary.companies) {
        out << company.database << ' ';
        switch (company.outcome) {
            case CompanyResult::Outcome::Replaced:
                if (summary.dryRun) {
                    out << "would replace " << company.rowsBefore.value_or(0) << " rows with "
                        << company.rows << " rows";
                    if (const auto& changes = company.changes)
                        out << ": " << changes->added << " added, " << changes->removed
                            << " removed, " << changes->changed << " changed";
                } else
                    out << "replaced " << company.rows << " rows";
                break;
            case CompanyResult::Outcome::Skipped:
                out << "skipped";
                if (!company.description.isEmpty()) out << ": " << SingleLine(company.description);
                break;
            case CompanyResult::Outcome::Failed:
                out << (summary.dryRun ? "would fail: " : "failed: ")
                    << SingleLine(company.description);
                break;
            case CompanyResult::Outcome::NotAttempted:
                out << "not attempted: " << SingleLine(company.description);
                break;
        }
        out << '\n';
    }
    out.flush();
}

int RunExitStatus(const RunSummary& summary) {
    const bool anyFailed = std::any_of(
        summary.companies.begin(), summary.companies.end(),
        [](const CompanyResult& c) { return c.outcome == CompanyResult::Outcome::Failed; });
    return summary.completed && !anyFailed ? 0 : 1;
}

}  // namespace bankdir
