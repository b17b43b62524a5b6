/*
 * Tests how an unattended run reports itself. UnattendedMessageBox writes each box as one line on
 * standard error and answers without a person. CompanyLine, through PrintedLines, gives one line
 * per company, and RunExitStatus turns a summary into the process status.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextStream>

#include "UpdateFixture.h"
#include "update/UnattendedRun.h"

namespace {

using bankdir::CompanyResult;

// Every box of a run without a person is one line "title: text" on standard error, so logs and
// scripts can read it line by line.
TEST(UnattendedMessageBox, WritesEachBoxAsOneLine) {
    // The application name is the title used when a box has an empty title, as the second case
    // shows.
    QCoreApplication::setApplicationName("abanking-update");
    const struct {
        const char* text;
        const char* title;
        const char* line;
    } cases[] = {
        {"全國金融機構資料更新完畢!!!", "系統訊息", "系統訊息: 全國金融機構資料更新完畢!!!\n"},
        {"no such database", "", "abanking-update: no such database\n"},
        {"first\nsecond\r\nthird\rfourth", "t", "t: first second third fourth\n"},
    };
    bankdir::UnattendedMessageBox boxes;
    for (const auto& c : cases) {
        // Captured separately for each case, so each expected line is compared alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(boxes.show(QString::fromUtf8(c.text), bankdir::vbInformation,
                             QString::fromUtf8(c.title)),
                  bankdir::vbOK);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // A yes/no question is answered Yes even when the second button, No, is the default.
    EXPECT_EQ(boxes.show("continue?", bankdir::vbYesNo | bankdir::vbDefaultButton2, "t"),
              bankdir::vbYes);
}

// Fills only the four fields the expected lines depend on.
CompanyResult Result(const QString& database, CompanyResult::Outcome outcome, long rows = 0,
                     const QString& description = {}) {
    CompanyResult result;
    result.database = database;
    result.outcome = outcome;
    result.rows = rows;
    result.description = description;
    return result;
}

TEST(RunSummary, OneLinePerCompanyAndTheExitStatus) {
    bankdir::RunSummary summary;
    summary.companies = {
        Result("QWKO500001", CompanyResult::Outcome::Replaced, 4000),
        Result("kind \"X\", key \"0002\"", CompanyResult::Outcome::Skipped),
        Result("QWKO500003", CompanyResult::Outcome::Failed, 0,
               "Connection refused\n\tIs it running?"),
        Result("QWKO500004", CompanyResult::Outcome::NotAttempted, 0, "server unreachable"),
    };
    const QString printed = updatetest::PrintedLines(summary);
    EXPECT_EQ(printed,
              "QWKO500001 replaced 4000 rows\n"
              "kind \"X\", key \"0002\" skipped\n"
              "QWKO500003 failed: Connection refused \\u{9}Is it running?\n"
              "QWKO500004 not attempted: server unreachable\n")
        << printed.toStdString();
    // The run is not completed here, so the status is 1.
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    summary.completed = true;
    summary.companies.resize(2);
    // Completed, with only the replaced and the skipped company left, the status becomes 0.
    EXPECT_EQ(bankdir::RunExitStatus(summary), 0);
}

}  // namespace
