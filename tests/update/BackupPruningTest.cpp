// Pruning after a run: which run folders go, and what is never touched.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <csignal>
#include <functional>
#include <optional>

#include "UpdateFixture.h"
#include "common/QStringPrinting.h"
#include "history/BackupFile.h"
#include "history/BackupRuns.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

// A run folder made by an earlier run that started at start, holding a complete backup of
// database.
QString MakeEarlierRun(const QString& backups, const QDateTime& start,
                       const QString& database = "QWKO50B0000", qint64 number = 0) {
    bankdir::RunManifest manifest = bankdir::NewRun("unattended", "SQLHOST01", "operator");
    manifest.started = start;
    manifest.number = number;
    const QString folder = bankdir::MakeRunBackupFolder(backups, manifest);
    db::RowSet rows;
    rows.columns = {"ba_no"};
    WriteFile(folder + "/" + database + ".csv",
              bankdir::BackupFileBytes(rows, {manifest.id, database}));
    return folder;
}

// Server.ini naming the test server and, unless value is empty, KeepBackupRuns=value.
void SetKeptRuns(const QTemporaryDir& programFolder, const QByteArray& value) {
    WriteFile(programFolder.filePath("DATA/Server.ini"),
              programtest::ServerNameLine() +
                  (value.isEmpty() ? QByteArray() : "KeepBackupRuns=" + value + "\r\n"));
}

// The backup file the run's first log line names.
QString ThisRunsBackup(const QString& stateFolder) {
    const std::vector<QJsonObject> log = LogLines(stateFolder);
    return log.empty() ? QString() : log.back()["backup"].toString();
}

// Earlier runs whose folder names sort after this run's: their clock was ahead, or they ran in
// another time zone, or in the hour that daylight saving time repeats. This run's folder is kept
// whatever the names say, and the other folders go oldest start first.
TEST_F(UpdateTest, ARunNeverPrunesItsOwnBackups) {
    const QDateTime now = QDateTime::currentDateTime();
    const auto inZone = [&](qint64 secondsAgo, int hoursAheadOfHere) {
        return now.addSecs(-secondsAgo)
            .toOffsetFromUtc(now.offsetFromUtc() + hoursAheadOfHere * 3600);
    };
    const struct {
        const char* name;
        QByteArray keep;  // KeepBackupRuns; empty for the default, 10
        std::vector<QDateTime> earlierStarts;
        std::vector<int> keptEarlier;  // indexes into earlierStarts
    } cases[] = {
        {"clock once a year ahead",
         {},
         {now.addYears(1), now.addYears(1).addSecs(60), now.addYears(1).addSecs(120),
          now.addYears(1).addSecs(180), now.addYears(1).addSecs(240), now.addYears(1).addSecs(300),
          now.addYears(1).addSecs(360), now.addYears(1).addSecs(420), now.addYears(1).addSecs(480),
          now.addYears(1).addSecs(540)},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"earlier runs in a time zone 10 hours ahead",
         "3",
         {inZone(3 * 3600, 10), inZone(2 * 3600, 10), inZone(1 * 3600, 10)},
         {1, 2}},
        {"daylight saving falls back: the repeated hour",
         "2",
         {inZone(50 * 60, 1), inZone(40 * 60, 1), inZone(30 * 60, 1)},
         {2}},
    };
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0001", OldRows());
    setCompanies({{"T", "B0001"}});
    const QString backups = QDir(stateFolder()).filePath("backups");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(stateFolder()).removeRecursively();
        SetKeptRuns(programFolder_, c.keep);
        QStringList earlier;
        for (const QDateTime& start : c.earlierStarts)
            earlier << MakeEarlierRun(backups, start, "QWKO50B0001");

        ASSERT_TRUE(run({.unattended = true}).completed);

        const QString backup = ThisRunsBackup(stateFolder());
        ASSERT_FALSE(backup.isEmpty());
        EXPECT_TRUE(QFileInfo(backup).isFile()) << backup.toStdString();
        QStringList expected{QFileInfo(backup).dir().dirName()};
        for (const int index : c.keptEarlier)
            expected << QFileInfo(earlier[static_cast<qsizetype>(index)]).fileName();
        QStringList left = RunFolderNames(backups);
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
    }
}

// An archived run linked back into the backups folder, a folder of another user and a folder the
// program did not make are left alone, though their names are the oldest.
TEST_F(UpdateTest, PruningLeavesLinksAndForeignFoldersAlone) {
    if (const QString why = WhyNoOtherUser(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0002", OldRows());
    setCompanies({{"T", "B0002"}});
    const QString backups = QDir(stateFolder()).filePath("backups");
    const QDateTime oldest(QDate(2019, 1, 1), QTime(0, 0));
    QTemporaryDir archive;
    const QString archived = MakeEarlierRun(archive.path(), oldest);
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_TRUE(QFile::link(archived, backups + "/" + QFileInfo(archived).fileName()));
    const QString foreign = MakeEarlierRun(backups, oldest.addDays(2));
    GiveToAnotherUser(foreign);
    GiveToAnotherUser(foreign + "/QWKO50B0000.csv");
    ASSERT_TRUE(QDir(backups).mkpath("20190104-000000/keep"));
    QStringList ordinary;
    for (int day = 1; day <= 10; ++day)
        ordinary << MakeEarlierRun(backups, QDateTime(QDate(2020, 1, day), QTime(12, 0)),
                                   "QWKO50B0002");

    ASSERT_TRUE(run({.unattended = true}).completed);

    EXPECT_TRUE(QFileInfo(archived + "/QWKO50B0000.csv").isFile());
    EXPECT_TRUE(QFileInfo(backups + "/" + QFileInfo(archived).fileName()).isSymLink());
    EXPECT_TRUE(QFileInfo(foreign + "/QWKO50B0000.csv").isFile());
    EXPECT_TRUE(QFileInfo(backups + "/20190104-000000/keep").isDir());
    // Ten runs of the program's own: the nine newest earlier ones and this one.
    EXPECT_FALSE(QFileInfo::exists(ordinary.first()));
    for (const QString& folder : ordinary.mid(1))
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(ThisRunsBackup(stateFolder())).isFile());
}

// A KeepBackupRuns that is no whole number above 0 is named in one message, and the default
// number of runs is kept.
TEST_F(UpdateTest, AnInvalidKeepBackupRunsIsReportedOnceAndTheDefaultIsUsed) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0003", OldRows());
    setCompanies({{"T", "B0003"}});
    const QString backups = QDir(stateFolder()).filePath("backups");
    for (const QByteArray value : {"0", "-5", "abc", "2.5", "99999999999"}) {
        SCOPED_TRACE(value.toStdString());
        QDir(stateFolder()).removeRecursively();
        SetKeptRuns(programFolder_, value);
        for (int day = 1; day <= 12; ++day)
            MakeEarlierRun(backups, QDateTime(QDate(2020, 1, day), QTime(12, 0)), "QWKO50B0003");
        boxes_.shown.clear();

        ASSERT_TRUE(run().completed);

        const QStringList named = boxes_.texts().filter("KeepBackupRuns");
        ASSERT_EQ(named.size(), 1) << boxes_.texts().join('\n').toStdString();
        EXPECT_TRUE(named[0].contains(QString::fromLatin1(value).toUpper()))
            << named[0].toStdString();
        EXPECT_TRUE(named[0].contains("10")) << named[0].toStdString();
        EXPECT_EQ(RunFolderNames(backups).size(), 10);
    }
}

// A run of the test whose process may write no file larger than 64 KB.
bankdir::RunSummary RunWithSmallFileSizeLimit(const std::function<bankdir::RunSummary()>& run) {
    rlimit saved{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = rlim_t{64} * 1024;
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bankdir::RunSummary summary = run();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    return summary;
}

// Moves the start the manifest of runFolder records by seconds, as a clock that was that far
// off would have written it.
void ShiftRecordedStart(const QString& runFolder, qint64 seconds) {
    const QString path = runFolder + "/manifest.json";
    QJsonObject manifest = QJsonDocument::fromJson(ReadFile(path)).object();
    const QDateTime started =
        QDateTime::fromString(manifest["run_started"].toString(), Qt::ISODateWithMs);
    manifest["run_started"] = started.addSecs(seconds).toString(Qt::ISODateWithMs);
    WriteFile(path, QJsonDocument(manifest).toJson(QJsonDocument::Compact) + "\n");
}

// Runs whose backups could not be written leave folders holding only their manifest: they never
// count toward KeepBackupRuns, so the company's last good backup stays.
TEST_F(UpdateTest, RunsWhoseBackupsFailedNeverPruneTheLastGoodBackup) {
    useSourceFile("ABANKING.mdb");
    makeCompany("QWKO50B0004", OldRows());
    setCompanies({{"T", "B0004"}});
    SetKeptRuns(programFolder_, "2");
    ASSERT_TRUE(run({.unattended = true}).completed);
    const QString good = ThisRunsBackup(stateFolder());
    ASSERT_TRUE(QFileInfo(good).isFile());

    // The company now holds the whole directory, whose backup is larger than the limit.
    for (int failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        const bankdir::RunSummary summary =
            RunWithSmallFileSizeLimit([&] { return run({.unattended = true}); });
        ASSERT_EQ(summary.companies.size(), 1u);
        EXPECT_EQ(summary.companies[0].outcome, bankdir::CompanyResult::Outcome::Failed);
    }

    EXPECT_TRUE(QFileInfo(good).isFile()) << good.toStdString();
    QString printed;
    EXPECT_EQ(Restore(QFileInfo(good).dir().dirName(), std::nullopt, &printed), 0)
        << printed.toStdString();
    EXPECT_EQ(testsupport::abankingRows("QWKO50B0004"), OldRows());
}

// A run whose clock was a year ahead, then two real runs, with KeepBackupRuns=2: runs are ordered
// by their run numbers, so the future-dated one goes and the real previous run stays. A folder
// dated in the year 9999 that holds no backup is not kept either.
TEST_F(UpdateTest, AClockThatWasAheadNeverOutranksLaterRuns) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0005", OldRows());
    setCompanies({{"T", "B0005"}});
    SetKeptRuns(programFolder_, "2");
    const QString backups = QDir(stateFolder()).filePath("backups");
    QStringList runFolders;
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(this->run({.unattended = true}).completed);
        runFolders << QFileInfo(ThisRunsBackup(stateFolder())).path();
        if (run == 1) {
            ShiftRecordedStart(runFolders[0], qint64{365} * 24 * 3600);
            bankdir::RunManifest forged = bankdir::NewRun("unattended", "SQLHOST01", "operator");
            forged.started = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
            runFolders << bankdir::MakeRunBackupFolder(backups, forged);
        }
    }

    QStringList expected{QFileInfo(runFolders[2]).fileName(), QFileInfo(runFolders[3]).fileName()};
    expected.sort();
    QStringList left = RunFolderNames(backups);
    left.sort();
    EXPECT_EQ(left, expected);
}

// A run counter that is damaged or lost while numbered run folders exist leaves the order of the
// runs in doubt: the run takes a number above every one used, says why, and removes nothing;
// the next run, whose counter is sound again, prunes.
TEST_F(UpdateTest, ACounterInDoubtPrunesNothing) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0006", OldRows());
    setCompanies({{"T", "B0006"}});
    const QString backups = QDir(stateFolder()).filePath("backups");
    const struct {
        const char* name;
        std::optional<QByteArray> counter;  // nothing: no counter file
    } cases[] = {
        {"damaged", QByteArray("\x00\x00\x00")}, {"lost", std::nullopt}, {"behind", "1\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(stateFolder()).removeRecursively();
        SetKeptRuns(programFolder_, "1");
        const QDateTime now = QDateTime::currentDateTime();
        QStringList earlier;
        for (const qint64 number : {5, 6})
            earlier << MakeEarlierRun(backups, now.addSecs(number - 10), "QWKO50B0006", number);
        if (c.counter) WriteFile(backups + "/run-number", *c.counter);
        boxes_.shown.clear();

        ASSERT_TRUE(run({.unattended = true}).completed);

        const QStringList doubts = boxes_.texts().filter("No old backups were removed");
        ASSERT_EQ(doubts.size(), 1) << boxes_.texts().join('\n').toStdString();
        EXPECT_TRUE(doubts[0].contains(backups + "/run-number")) << doubts[0].toStdString();
        for (const QString& folder : earlier) EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(ReadFile(backups + "/run-number"), "7\n");

        ASSERT_TRUE(run({.unattended = true}).completed);

        const QString lastRun = QFileInfo(ThisRunsBackup(stateFolder())).dir().dirName();
        EXPECT_EQ(RunFolderNames(backups), QStringList{lastRun});
    }
}

}  // namespace
}  // namespace updatetest
