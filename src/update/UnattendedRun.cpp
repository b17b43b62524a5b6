/*
 * Turns what happens in a run without a person into text: message boxes answered at once, one line
 * per company, a summary for a run stopped by a signal, and the process's exit status. Company
 * lines go to standard output and messages to standard error. Before writing, each message and
 * each company line first clears any progress line drawn on standard error.
 */
#include "update/UnattendedRun.h"

#include <algorithm>
#include <cstdio>

#include "startup/PrintableText.h"
#include "update/TerminalProgress.h"

namespace bankdir {

int UnattendedMessageBox::show(const QString& text, int flags, const QString& title) {
    // Any box whose flags hold all the Yes/No bits is answered Yes and prints nothing.
    if ((flags & vbYesNo) == vbYesNo) return vbYes;
    TerminalProgress::ClearStandardErrorLine();
    std::fprintf(stderr, "%s\n", qUtf8Printable(MessageLine(text, title)));
    std::fflush(stderr);
    return vbOK;
}

QString CompanyLine(const CompanyResult& company, bool dryRun) {
    QString line = EscapedForPrinting(company.database) + QLatin1Char(' ');
    switch (company.outcome) {
        case CompanyResult::Outcome::Replaced:
            if (!dryRun) return line + QStringLiteral("replaced %1 rows").arg(company.rows);
            // A count from before that is not known shows as 0.
            line += QStringLiteral("would replace %1 rows with %2 rows")
                        .arg(company.rowsBefore.value_or(0))
                        .arg(company.rows);
            // The added, removed and changed counts appear only when the result carries them.
            if (const auto& changes = company.changes)
                line += QStringLiteral(": %1 added, %2 removed, %3 changed")
                            .arg(changes->added)
                            .arg(changes->removed)
                            .arg(changes->changed);
            return line;
        case CompanyResult::Outcome::Skipped:
            line += QStringLiteral("skipped");
            // Skipped without a reason ends at "skipped".
            if (!company.description.isEmpty())
                line += QStringLiteral(": ") + PrintableLine(company.description);
            return line;
        case CompanyResult::Outcome::Failed:
            return line + (dryRun ? QStringLiteral("would fail: ") : QStringLiteral("failed: ")) +
                   PrintableLine(company.description);
        case CompanyResult::Outcome::RolledBack:
            return line + QStringLiteral("rolled back: ") + PrintableLine(company.description);
        case CompanyResult::Outcome::NotAttempted:
            return line + QStringLiteral("not attempted: ") + PrintableLine(company.description);
    }
    return line;
}

std::function<void(const CompanyResult&)> PrintEachCompanyAsItEnds(bool dryRun) {
    // dryRun is captured by value, so the function stays usable after the caller returns.
    return [dryRun](const CompanyResult& company) {
        // Called one company at a time (the run serialises the calls).
        TerminalProgress::ClearStandardErrorLine();
        std::fprintf(stdout, "%s\n", qUtf8Printable(CompanyLine(company, dryRun)));
        std::fflush(stdout);
    };
}

QString StoppedLine(const RunSummary& summary) {
    // Counts the results with one outcome; failed and skipped companies are counted by none of the
    // three.
    const auto count = [&summary](CompanyResult::Outcome outcome) {
        return std::count_if(summary.companies.begin(), summary.companies.end(),
                             [outcome](const CompanyResult& c) { return c.outcome == outcome; });
    };
    return QStringLiteral("stopped by signal %1: %2 replaced, %3 rolled back, %4 not attempted")
        .arg(summary.stopSignal)
        .arg(count(CompanyResult::Outcome::Replaced))
        .arg(count(CompanyResult::Outcome::RolledBack))
        .arg(count(CompanyResult::Outcome::NotAttempted));
}

int RunExitStatus(const RunSummary& summary) {
    const bool anyFailed = std::any_of(
        summary.companies.begin(), summary.companies.end(),
        [](const CompanyResult& c) { return c.outcome == CompanyResult::Outcome::Failed; });
    // A run that did not complete gives 1 even when no company failed, as when a signal stopped
    // it.
    return summary.completed && !anyFailed ? 0 : 1;
}

}  // namespace bankdir
