/*
 * Tests the history an update leaves and what a restore does with it: each replaced company's rows
 * go into a backup file in a private run folder with a manifest, each company outcome becomes a
 * line of runs.log, and a restore reads the files back and logs its own lines. Each test drives
 * the fixture's run() or Restore(), then compares database rows, folder entries and permissions,
 * and the parsed log lines. Dry runs and runs without backups are checked for what they leave in
 * the state folder. One test lowers the process's file size limit so that a backup write fails,
 * and puts the limit back right after the run.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "UpdateFixture.h"
#include "history/BackupFile.h"
#include "history/BackupRuns.h"
#include "history/TableBackup.h"
#include "startup/MessageTexts.h"
#include "support/TestServer.h"
#include "update/RestoreRun.h"
#include "update/UnattendedRun.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::queryRows;

// Ordering by ctid lists rows in the table's storage order, so row sets taken before and after
// compare equal even with duplicate or all-NULL rows.
const QString kAllRows = QStringLiteral("SELECT * FROM dbo.abanking ORDER BY ctid");
// A company's table with more than the five copied columns: a date and a number too.
const QString kWideColumns = QStringLiteral(
    "BA_NO varchar(10), BA_NAME varchar(60), AT_ENAME varchar(120), AT_DCR varchar(60), "
    "AT_DOC varchar(60), AT_SINCE timestamp, AT_COUNT integer");

// The three rows hold non-ASCII text, a comma and quotes, a row of only NULLs, an embedded CR LF,
// a leap-day timestamp with milliseconds and a negative number, all of which a backup must bring
// back exactly.
void MakeWideCompany(const QString& database) {
    testsupport::createCompanyDatabase(database, kWideColumns);
    testsupport::runSql(database, R"(INSERT INTO dbo.abanking VALUES
 ('9990001', '舊資料一', 'O''Neil, "Old"', '', NULL, '2024-02-29 23:59:58.007', 7),
 (NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 ('9990003', E'two\r\nlines', 'x', 'y', 'z', '1999-12-31 00:00:00', -1);)");
}

// The X entry of the company list is skipped, so the run makes two backups but three log lines.
TEST_F(UpdateTest, BackupsHoldTheReplacedRowsAndARestoreBringsEveryCompanyBack) {
    useSourceFile("ABANKING.mdb");
    makeCompany("QWKO50H0001", OldRows());
    MakeWideCompany("QWKO50H0002");
    setCompanies({{"T", "H0001"}, {"X", "1"}, {"T", "H0002"}});
    const auto before1 = queryRows("QWKO50H0001", kAllRows);
    const auto before2 = queryRows("QWKO50H0002", kAllRows);

    ASSERT_TRUE(run().completed);
    // The wide company also ends with the 4000 delivered rows, although its table has seven
    // columns and only five are copied.
    ASSERT_EQ(testsupport::abankingRows("QWKO50H0002").size(), 4000u);

    const QString backups = QDir(stateFolder()).filePath("backups");
    const QStringList runs = RunFolderNames(backups);
    ASSERT_EQ(runs.size(), 1);
    const QString runFolder = QDir(backups).filePath(runs[0]);
    EXPECT_EQ(Entries(runFolder),
              QStringList({"QWKO50H0001.csv", "QWKO50H0002.csv", "manifest.json"}));
    // The run folder is open to its owner alone (0700) and the backup file checked below is 0600.
    EXPECT_EQ(QFile::permissions(runFolder), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(QFile::permissions(runFolder + "/QWKO50H0002.csv"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The backup keeps all seven columns of the wide table and its three old rows, not only the
    // copied five.
    const db::RowSet wide = bankdir::ReadCompanyBackup(runFolder + "/QWKO50H0002.csv");
    EXPECT_EQ(wide.columns.size(), 7);
    EXPECT_EQ(wide.rows.size(), 3u);

    const std::vector<QJsonObject> log = LogLines(stateFolder());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["database"], "QWKO50H0001");
    EXPECT_EQ(log[0]["outcome"], "replaced");
    EXPECT_EQ(log[0]["run"], "window");
    EXPECT_EQ(log[0]["server"], testsupport::serverHost());
    EXPECT_EQ(log[0]["rows_before"], 2);
    EXPECT_EQ(log[0]["rows_after"], 4000);
    // Two rows of its own gone, every delivered row new.
    EXPECT_EQ(log[0]["rows_added"], 4000);
    EXPECT_EQ(log[0]["rows_removed"], 2);
    EXPECT_EQ(log[0]["rows_changed"], 0);
    EXPECT_EQ(log[0]["backup"], runFolder + "/QWKO50H0001.csv");
    EXPECT_TRUE(log[0]["error"].isNull());
    EXPECT_EQ(log[0]["source"].toObject()["sha256"],
              "e601503298460f92cc60ae2bbcfe28d83f070e672f05a976dd212d3cd05c96d5");
    EXPECT_EQ(log[1]["outcome"], "skipped");
    // log[2] is the wide company, which had three rows before the run.
    EXPECT_EQ(log[2]["rows_before"], 3);

    QString printed;
    EXPECT_EQ(Restore(runs[0], std::nullopt, &printed), 0);  // the folder's name is enough
    EXPECT_EQ(printed,
              "QWKO50H0001 restored 2 rows, replacing 4000 rows\n"
              "QWKO50H0002 restored 3 rows, replacing 4000 rows\n");
    EXPECT_EQ(queryRows("QWKO50H0001", kAllRows), before1);
    EXPECT_EQ(queryRows("QWKO50H0002", kAllRows), before2);
    const std::vector<QJsonObject> after = LogLines(stateFolder());
    // The restore adds one line per backup file, two, after the three lines of the update.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[3]["run"], "restore");
    EXPECT_EQ(after[3]["outcome"], "restored");
    EXPECT_EQ(after[3]["rows_before"], 4000);
    EXPECT_EQ(after[3]["rows_after"], 2);
    // The restore kept the directories it replaced, in a run folder of its own.
    EXPECT_EQ(RunFolderNames(backups).size(), 2);
}

TEST_F(UpdateTest, ADamagedBackupRestoresNothingAndOneCompanyCanBeRestoredAlone) {
    useSourceFile("ABANKING.mdb");
    makeCompany("QWKO50H0003", OldRows());
    makeCompany("QWKO50H0004", OldRows());
    setCompanies({{"T", "H0003"}, {"T", "H0004"}});
    ASSERT_TRUE(run().completed);
    const QString backups = QDir(stateFolder()).filePath("backups");
    // The single run made the only entry of the backups folder.
    const QString runFolder = QDir(backups).filePath(Entries(backups).at(0));
    QFile damaged(runFolder + "/QWKO50H0003.csv");
    // Cutting the last three bytes damages the check line at the file's end; the other company is
    // still restored, so the status is 1, not 0.
    ASSERT_TRUE(damaged.resize(damaged.size() - 3));
    const auto replaced = queryRows("QWKO50H0003", kAllRows);

    QString printed;
    EXPECT_EQ(Restore(runFolder, std::nullopt, &printed), 1);
    EXPECT_TRUE(printed.startsWith("QWKO50H0003 failed: The backup file " + runFolder +
                                   "/QWKO50H0003.csv is damaged: its check line"))
        << printed.toStdString();
    EXPECT_TRUE(printed.endsWith("QWKO50H0004 restored 2 rows, replacing 4000 rows\n"));
    EXPECT_EQ(queryRows("QWKO50H0003", kAllRows), replaced);
    EXPECT_EQ(testsupport::abankingRows("QWKO50H0004"), OldRows());

    testsupport::runSql("QWKO50H0004", "DELETE FROM dbo.abanking;");
    EXPECT_EQ(Restore(runFolder, QString("QWKO50H0004"), &printed), 0);
    EXPECT_EQ(printed, "QWKO50H0004 restored 2 rows, replacing 0 rows\n");
    EXPECT_EQ(testsupport::abankingRows("QWKO50H0004"), OldRows());

    // Each of the three refusals below (a company without a backup, an unknown run name, a company
    // name with path parts) returns 2, prints nothing and shows exactly one box.
    boxes_.shown.clear();
    EXPECT_EQ(Restore(runFolder, QString("QWKO50H0009"), &printed), 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Restore("19990101-000000", std::nullopt, &printed), 2);
    EXPECT_EQ(Restore(runFolder, QString("../QWKO50H0004"), &printed), 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(boxes_.shown.size(), 3u);
}

TEST_F(UpdateTest, ABackupThatCannotBeWrittenLeavesThatCompanyUntouchedAndTheRunGoesOn) {
    useSourceFile("ABANKING.mdb");
    // A company whose backup is larger than the process may write, then a small one.
    testsupport::CsvTable large{{"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"}};
    const auto rows = ExpectedRows("ABANKING.csv");
    large.insert(large.end(), rows.begin(), rows.end());
    testsupport::createCompanyDatabase("QWKO50H0005");
    testsupport::copyIn("QWKO50H0005", "dbo.abanking", large);
    makeCompany("QWKO50H0006", OldRows());
    setCompanies({{"T", "H0005"}, {"T", "H0006"}});
    const auto before = queryRows("QWKO50H0005", kAllRows);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = rlim_t{64} * 1024;
    // With SIGXFSZ ignored, a write past the limit fails with "File too large" instead of ending
    // the process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bankdir::RunSummary summary = run({.unattended = true});
    // The limit and the handler are put back before any ASSERT, since a failing ASSERT returns
    // from the test and would leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    ASSERT_EQ(summary.companies.size(), 2u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[0].description.startsWith("Cannot write the file "))
        << summary.companies[0].description.toStdString();
    EXPECT_TRUE(summary.companies[0].description.endsWith("QWKO50H0005.csv: File too large"));
    EXPECT_EQ(queryRows("QWKO50H0005", kAllRows), before);
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(testsupport::abankingRows("QWKO50H0006").size(), 4000u);
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    const QString backups = QDir(stateFolder()).filePath("backups");
    // The failed company leaves no file in the run folder; only the small company's backup and the
    // manifest remain.
    EXPECT_EQ(Entries(QDir(backups).filePath(Entries(backups).at(0))),
              QStringList({"QWKO50H0006.csv", "manifest.json"}));
    const std::vector<QJsonObject> log = LogLines(stateFolder());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["outcome"], "failed");
    EXPECT_EQ(log[0]["run"], "unattended");
    // Nothing was written to the failed company, so its row count is unchanged.
    EXPECT_EQ(log[0]["rows_after"], log[0]["rows_before"]);
    EXPECT_EQ(log[0]["error"], summary.companies[0].description);
    EXPECT_EQ(log[1]["outcome"], "replaced");
}

TEST_F(UpdateTest, ADryRunChangesNothingAnywhereAndSaysWhatARunWouldDo) {
    useSourceFile("ABANKING.mdb");
    // The first branch as delivered, the second with another name, a row of its own, and one
    // of the three branches without a code, as delivered.
    const testsupport::CsvTable delivered = ExpectedRows("ABANKING.csv");
    // Worked counts: delivered[0] matches, delivered[1] is renamed (1 changed), the old row is not
    // delivered (1 removed), and delivered[3998] matches, so 4000 − 3 = 3997 rows are added.
    testsupport::CsvTable company = {delivered[0], delivered[1], OldRows()[0], delivered[3998]};
    company[1][1] = "改名測試銀行";
    makeCompany("QWKO50H0007", company);
    // A table of only two columns makes the check fail on its missing AT_ENAME column.
    testsupport::createCompanyDatabase("QWKO50H0008", "BA_NO varchar(10), BA_NAME varchar(60)");
    // Names longer than the column: the server refuses them while the rows are written.
    makeCompany("QWKO50H0010", OldRows(),
                "BA_NO varchar(10), BA_NAME varchar(8), AT_ENAME varchar(120), AT_DCR "
                "varchar(60), AT_DOC varchar(60)");
    setCompanies({{"T", "H0007"}, {"X", "1"}, {"T", "H0008"}, {"T", "H0010"}});

    const bankdir::RunSummary summary = run({.unattended = true, .dryRun = true});

    const QString printed = PrintedLines(summary);
    EXPECT_TRUE(printed.startsWith(
        "QWKO50H0007 would replace 4 rows with 4000 rows: 3997 added, 1 removed, 1 changed\n"
        "kind \"X\", key \"1\" skipped\n"
        "QWKO50H0008 would fail: The table QWKO50H0008.dbo.abanking has no column "
        "AT_ENAME.\n"
        "QWKO50H0010 would fail: "))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains("value too long")) << printed.toStdString();
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    EXPECT_EQ(testsupport::abankingRows("QWKO50H0007"), company);
    EXPECT_EQ(testsupport::abankingRows("QWKO50H0010"), OldRows());
    // The preview writes neither a log nor a backup folder under the state home.
    EXPECT_TRUE(Entries(stateHome_.path()).isEmpty());
    // No completion message: nothing was updated.
    EXPECT_FALSE(boxes_.texts().contains(bankdir::LoadResString(103)));

    setCompanies({{"T", "H0007"}});
    // With only the company that would succeed, the preview's exit status is 0.
    EXPECT_EQ(bankdir::RunExitStatus(run({.unattended = true, .dryRun = true})), 0);
    EXPECT_TRUE(Entries(stateHome_.path()).isEmpty());
}

// Backups that a run could not keep where it would keep them fail the preview too (without
// --no-backup), and the preview still writes nothing.
TEST_F(UpdateTest, ADryRunSaysWhenTheBackupsCouldNotBeWritten) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50H0011", OldRows());
    setCompanies({{"T", "H0011"}});
    ASSERT_TRUE(QDir().mkpath(stateFolder()));
    // A state folder that anyone may write to makes the place for backups unusable, which the
    // preview reports as the company's failure.
    ASSERT_EQ(::chmod(QFile::encodeName(stateFolder()).constData(), 0777), 0);

    const bankdir::RunSummary summary = run({.unattended = true, .dryRun = true});
    const QString printed = PrintedLines(summary);
    EXPECT_TRUE(printed.startsWith("QWKO50H0011 would fail: " + stateFolder() +
                                   ": other users may write to it"))
        << printed.toStdString();
    EXPECT_EQ(Entries(stateFolder()), QStringList());
    // Without backups that folder is not checked, so the same preview succeeds.
    EXPECT_EQ(bankdir::RunExitStatus(run({.unattended = true, .dryRun = true, .backup = false})),
              0);
}

TEST_F(UpdateTest, WithoutBackupsTheRunIsStillLoggedAndPruningKeepsTheLastRuns) {
    useSourceFile("ABANKING_empty.mdb");
    makeCompany("QWKO50H0009", OldRows());
    setCompanies({{"T", "H0009"}});
    ASSERT_TRUE(run({.unattended = true, .backup = false}).completed);
    // Without backups the state folder holds only the log, whose line has a null backup.
    EXPECT_EQ(Entries(stateFolder()), QStringList{"runs.log"});
    ASSERT_EQ(LogLines(stateFolder()).size(), 1u);
    EXPECT_TRUE(LogLines(stateFolder())[0]["backup"].isNull());

    // Twelve earlier runs: after this one, the last ten runs are left, this one included.
    const QString backups = QDir(stateFolder()).filePath("backups");
    // Each earlier run gets a run folder with its manifest and a zero-row backup bound to that
    // run's id and the database.
    for (int day = 1; day <= 12; ++day) {
        bankdir::RunManifest earlier = bankdir::NewRun("window", "SQLHOST01", "operator");
        earlier.started = QDateTime(QDate(2026, 1, day), QTime(12, 0));
        const QString folder = bankdir::MakeRunBackupFolder(backups, earlier);
        db::RowSet rows;
        rows.columns = {"ba_no"};
        WriteFile(folder + "/QWKO50H0009.csv",
                  bankdir::BackupFileBytes(rows, {earlier.id, "QWKO50H0009"}));
    }
    // This run makes thirteen run folders; pruning keeps ten, so the three oldest go and the
    // fourth earlier run is the first left, while the last is this run, holding its backup.
    ASSERT_TRUE(run().completed);
    const QStringList left = RunFolderNames(backups);
    ASSERT_EQ(left.size(), 10);
    EXPECT_EQ(left.first(), "20260104-120000");
    EXPECT_TRUE(QFile::exists(backups + "/" + left.last() + "/QWKO50H0009.csv"));
}

}  // namespace
}  // namespace updatetest
