#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/BackupFile.h"
#include "history/BackupRuns.h"
#include "history/RunCounter.h"
#include "history/StateFolder.h"
#include "program/ProgramFixture.h"
#include "startup/IniFile.h"

namespace historytest {
namespace {

using bankdir::MakeRunBackupFolder;
using bankdir::PruneRunBackupFolders;
using bankdir::RunManifest;

const QDateTime kStart(QDate(2026, 12, 13), QTime(4, 5, 6));

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

RunManifest RunStartedAt(const QDateTime& start, qint64 number = 0) {
    RunManifest manifest = bankdir::NewRun("unattended", "SQLHOST01", "operator");
    manifest.started = start;
    manifest.number = number;
    return manifest;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A complete backup of database in runFolder, the folder of the run runId.
void WriteCompleteBackup(const QString& runFolder, const QString& runId, const QString& database) {
    db::RowSet table;
    table.columns = {"ba_no", "ba_name"};
    table.rows = {{"0040037", database}};
    WriteBytes(runFolder + "/" + database + ".csv",
               bankdir::BackupFileBytes(table, {runId, database}));
}

// A run folder of run in backups holding a complete backup of each of databases.
QString MakeRunWithBackups(const QString& backups, const RunManifest& run,
                           const QStringList& databases = {"QWKO500001"}) {
    const QString folder = MakeRunBackupFolder(backups, run);
    for (const QString& database : databases) WriteCompleteBackup(folder, run.id, database);
    return folder;
}

TEST_F(StateFolderTest, ARunFolderIsNamedByItsStartNeverSharedAndCarriesItsManifest) {
    const QString backups = home_.filePath("abanking-update/backups");
    const RunManifest run = RunStartedAt(kStart);
    EXPECT_EQ(MakeRunBackupFolder(backups, run), backups + "/20261213-040506");
    EXPECT_EQ(MakeRunBackupFolder(backups, RunStartedAt(kStart)), backups + "/20261213-040506-2");
    EXPECT_EQ(MakeRunBackupFolder(backups, RunStartedAt(kStart)), backups + "/20261213-040506-3");
    for (const QString& folder : {home_.filePath("abanking-update"), backups,
                                  backups + "/20261213-040506", backups + "/20261213-040506-2"})
        EXPECT_EQ(PermissionBits(folder), 0700u) << folder.toStdString();

    const auto manifest = bankdir::ReadManifest(backups + "/20261213-040506");
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->id, run.id);
    EXPECT_EQ(manifest->started, kStart);
    EXPECT_EQ(manifest->run, "unattended");
    EXPECT_EQ(PermissionBits(backups + "/20261213-040506/manifest.json"), 0600u);
    // The start is recorded in UTC, whatever the time zone of the run.
    EXPECT_TRUE(bankdir::ManifestJson(run).contains(
        "\"run_started\":\"" + kStart.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\""));
    // Two runs have two ids.
    EXPECT_NE(bankdir::ReadManifest(backups + "/20261213-040506-2")->id, run.id);
}

TEST_F(StateFolderTest, PruningKeepsTheNewestRunsAndNothingElseIsTouched) {
    const QString backups = home_.filePath("backups");
    // Twelve runs, two of them in one second, made in shuffled order.
    QStringList runs;
    for (int minute = 11; minute >= 1; --minute)
        runs << MakeRunWithBackups(backups, RunStartedAt(kStart.addSecs(qint64{60} * minute)));
    runs << MakeRunWithBackups(backups, RunStartedAt(kStart.addSecs(qint64{60} * 11)));
    for (const QString& run : runs) bankdir::MakePrivateFolder(run + "/inner");
    ASSERT_TRUE(QDir(backups).mkdir("keep-me"));
    QFile other(backups + "/20200101-000000.csv");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    EXPECT_TRUE(PruneRunBackupFolders(backups, 10, {}).isEmpty());

    EXPECT_EQ(
        Entries(backups),
        QStringList({"20200101-000000.csv", "20261213-040806", "20261213-040906", "20261213-041006",
                     "20261213-041106", "20261213-041206", "20261213-041306", "20261213-041406",
                     "20261213-041506", "20261213-041606", "20261213-041606-2", "keep-me"}));
    EXPECT_TRUE(PruneRunBackupFolders(backups, 1, {}).isEmpty());
    EXPECT_EQ(Entries(backups),
              QStringList({"20200101-000000.csv", "20261213-041606-2", "keep-me"}));
    EXPECT_TRUE(PruneRunBackupFolders(home_.filePath("absent"), 10, {}).isEmpty());
}

// Runs without a run number (made before runs were numbered) are ordered by the start their
// manifests record, in UTC: names written in another time
// zone, in the hour daylight saving time repeats, or by a clock that was ahead sort otherwise.
// The run in progress is kept in any case and counts as one of the kept runs.
TEST_F(StateFolderTest, PruningOrdersRunsByTheirRecordedStartAndKeepsTheRunInProgress) {
    const QDateTime now(QDate(2026, 10, 25), QTime(1, 30), Qt::OffsetFromUTC, 0);
    const auto at = [&](int minutesFromNow, int offsetHours) {
        return now.addSecs(qint64{60} * minutesFromNow).toOffsetFromUtc(offsetHours * 3600);
    };
    const struct {
        const char* name;
        std::vector<QDateTime> starts;  // the last one is the run in progress
        int keep;
        std::vector<int> kept;  // indexes into starts
    } cases[] = {
        {"names and starts agree", {at(-3, 0), at(-2, 0), at(-1, 0), at(0, 0)}, 2, {2, 3}},
        // +02:00 then +01:00: 02:50 and 02:55 local came before 02:30 local.
        {"daylight saving falls back", {at(-40, 2), at(-35, 2), at(0, 1)}, 2, {1, 2}},
        {"another time zone", {at(-120, 10), at(-60, 10), at(-30, -5), at(0, -5)}, 3, {1, 2, 3}},
        {"a clock once ahead", {at(60 * 24 * 365, 0), at(60 * 24 * 366, 0), at(0, 0)}, 2, {1, 2}},
        {"the run in progress is the only one kept", {at(-2, 0), at(-1, 0), at(0, 0)}, 1, {2}},
        {"a keep below one still keeps the run in progress", {at(-1, 0), at(0, 0)}, 0, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backups = home_.filePath(c.name);
        QStringList folders;
        QString inProgress;
        for (const QDateTime& start : c.starts) {
            const RunManifest run = RunStartedAt(start);
            folders << QFileInfo(MakeRunWithBackups(backups, run)).fileName();
            inProgress = run.id;
        }
        EXPECT_TRUE(PruneRunBackupFolders(backups, c.keep, inProgress).isEmpty());
        QStringList expected;
        for (const int index : c.kept) expected << folders[index];
        expected.sort();
        EXPECT_EQ(Entries(backups), expected);
    }
}

// Only real folders of the user's own that carry a manifest are pruned: a link to a run
// folder elsewhere, a folder of another user, a folder without a manifest or with a manifest that
// is a link stay, with everything in them.
TEST_F(StateFolderTest, PruningRemovesOnlyRealRunFoldersOfTheUsersOwn) {
    const QString backups = home_.filePath("backups");
    bankdir::MakePrivateFolder(backups);
    QTemporaryDir elsewhere;
    const QString archived = MakeRunBackupFolder(elsewhere.path(), RunStartedAt(kStart));
    ASSERT_TRUE(QFile::link(archived, backups + "/20261213-040506"));
    const QString noManifest = backups + "/20261213-040507";
    bankdir::MakePrivateFolder(noManifest);
    const QString linkedManifest = backups + "/20261213-040508";
    bankdir::MakePrivateFolder(linkedManifest);
    ASSERT_TRUE(QFile::link(archived + "/manifest.json", linkedManifest + "/manifest.json"));
    QStringList others{"20261213-040506", "20261213-040507", "20261213-040508"};
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        const QString foreign = MakeRunWithBackups(backups, RunStartedAt(kStart.addSecs(3)));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        others << QFileInfo(foreign).fileName();
    }
    const QString older = MakeRunWithBackups(backups, RunStartedAt(kStart.addSecs(4)));
    const QString newest = MakeRunWithBackups(backups, RunStartedAt(kStart.addDays(1)));

    EXPECT_TRUE(PruneRunBackupFolders(backups, 1, {}).isEmpty());

    EXPECT_FALSE(QFileInfo::exists(older));
    others << QFileInfo(newest).fileName();
    others.sort();
    EXPECT_EQ(Entries(backups), others);
    EXPECT_TRUE(QFileInfo(archived + "/manifest.json").isFile());
    if (!asRoot) GTEST_SKIP() << "the case of another user's folder needs root";
}

// Each company keeps its complete backups from its last runs, in the order of the run numbers;
// a folder without a complete backup never counts and goes.
TEST_F(StateFolderTest, PruningKeepsEachCompanysCompleteBackupsOfItsLastRuns) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct Run {
        qint64 number;  // 0: made before runs were numbered
        QDateTime started;
        QStringList complete;  // databases with a complete backup
        QStringList damaged;   // databases whose backup no longer matches its check line
    } yearAhead{0, now.addYears(1), {"A"}, {}},
        forged{0, QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC), {}, {}};
    const struct {
        const char* name;
        std::vector<Run> runs;  // the last one is the run in progress
        int keep;
        std::vector<int> kept;  // indexes into runs
    } cases[] = {
        {"runs whose backups failed never count",
         {{1, now, {"A"}, {}}, {2, now, {}, {}}, {3, now, {}, {}}},
         2,
         {0, 2}},
        {"a damaged backup never counts",
         {{1, now, {"A"}, {}}, {2, now, {}, {"A"}}, {3, now, {"A"}, {}}},
         2,
         {0, 2}},
        {"each company keeps its own last runs",
         {{1, now, {"A", "B"}, {}}, {2, now, {"A"}, {}}, {3, now, {"A"}, {}}, {4, now, {"A"}, {}}},
         2,
         {0, 2, 3}},
        {"a company's newest complete backup stays, however old",
         {{1, now, {"B"}, {}}, {2, now, {"A"}, {}}, {3, now, {"A"}, {}}},
         1,
         {0, 2}},
        {"letter case does not make another company",
         {{1, now, {"qwko500001"}, {}}, {2, now, {"QWKO500001"}, {}}, {3, now, {"QWKO500001"}, {}}},
         2,
         {1, 2}},
        {"numbers, not starts, order the runs",
         {{1, now.addDays(2), {"A"}, {}}, {2, now.addDays(1), {"A"}, {}}, {3, now, {"A"}, {}}},
         2,
         {1, 2}},
        {"a run dated ahead without a number comes before numbered runs",
         {yearAhead, {1, now, {"A"}, {}}, {2, now, {"A"}, {}}},
         2,
         {1, 2}},
        {"a forged year-9999 folder without a backup goes", {forged, {1, now, {"A"}, {}}}, 2, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backups = home_.filePath(c.name);
        QStringList folders;
        QString inProgress;
        for (const Run& run : c.runs) {
            const RunManifest manifest = RunStartedAt(run.started, run.number);
            const QString folder = MakeRunWithBackups(backups, manifest, run.complete);
            for (const QString& database : run.damaged) {
                WriteCompleteBackup(folder, manifest.id, database);
                QFile file(folder + "/" + database + ".csv");
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.seek(1);
                file.write("X");
            }
            folders << QFileInfo(folder).fileName();
            inProgress = manifest.id;
        }
        EXPECT_TRUE(PruneRunBackupFolders(backups, c.keep, inProgress).isEmpty());
        QStringList expected;
        for (const int index : c.kept) expected << folders[index];
        expected.sort();
        EXPECT_EQ(Entries(backups), expected);
    }
}

// The run counter hands out numbers above every number used, and says when the order of the
// runs is in doubt: a counter that is damaged, missing while numbered runs exist, or behind them.
TEST_F(StateFolderTest, TheRunCounterOnlyGrowsAndADamagedOneIsADoubt) {
    const struct {
        const char* name;
        std::optional<QByteArray> counter;  // nothing: no counter file
        std::vector<qint64> recorded;       // run numbers of the run folders' manifests
        qint64 number;
        bool doubt;
    } cases[] = {
        {"the first numbered run", std::nullopt, {}, 1, false},
        {"after earlier-format runs", std::nullopt, {0, 0}, 1, false},
        {"the counter's next", "7\n", {5, 7}, 8, false},
        {"the counter ahead of the folders", "9\n", {5}, 10, false},
        {"the counter lost", std::nullopt, {5, 7}, 8, true},
        {"the counter behind the folders", "3\n", {5, 7}, 8, true},
        {"the counter empty", "", {4}, 5, true},
        {"the counter not a number", "seven\n", {}, 1, true},
        {"the counter negative", "-4\n", {2}, 3, true},
        {"the counter past the largest number", "99999999999999999999\n", {2}, 3, true},
        {"the numbers used up", "9007199254740991\n", {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backups = home_.filePath(c.name);
        bankdir::MakePrivateFolder(backups);
        for (const qint64 number : c.recorded)
            MakeRunWithBackups(backups, RunStartedAt(kStart, number));
        const QString counter = backups + "/run-number";
        if (c.counter) WriteBytes(counter, *c.counter);

        const bankdir::TakenRunNumber taken = bankdir::TakeRunNumber(backups);

        EXPECT_EQ(taken.number, c.number);
        EXPECT_EQ(!taken.doubt.isEmpty(), c.doubt) << taken.doubt.toStdString();
        if (c.number > 0) {
            EXPECT_EQ(QFileInfo(counter).size(), QByteArray::number(c.number).size() + 1);
            EXPECT_EQ(PermissionBits(counter), 0600u);
            // The next run follows without a doubt.
            const bankdir::TakenRunNumber next = bankdir::TakeRunNumber(backups);
            EXPECT_EQ(next.number, c.number + 1);
            EXPECT_TRUE(next.doubt.isEmpty()) << next.doubt.toStdString();
        }
    }
}

// A counter that is a link is a doubt and is replaced, never written through.
TEST_F(StateFolderTest, ARunCounterThatIsALinkIsReplacedNotFollowed) {
    const QString backups = home_.filePath("backups");
    bankdir::MakePrivateFolder(backups);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target");
    WriteBytes(target, "41\n");
    ASSERT_TRUE(QFile::link(target, backups + "/run-number"));

    const bankdir::TakenRunNumber taken = bankdir::TakeRunNumber(backups);

    EXPECT_EQ(taken.number, 1);
    EXPECT_FALSE(taken.doubt.isEmpty());
    EXPECT_FALSE(QFileInfo(backups + "/run-number").isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "41\n");
}

TEST_F(StateFolderTest, TheNumberOfKeptRunsComesFromServerIni) {
    const struct {
        QByteArray line;
        int kept;
        bool named;  // the setting is reported as invalid
    } cases[] = {{"", 10, false},
                 {"KeepBackupRuns=3\n", 3, false},
                 {"KeepBackupRuns= 25 \n", 25, false},
                 {"KeepBackupRuns=0\n", 10, true},
                 {"KeepBackupRuns=-5\n", 10, true},
                 {"KeepBackupRuns=ten\n", 10, true},
                 {"KeepBackupRuns=2.5\n", 10, true},
                 {"KeepBackupRuns=99999999999\n", 10, true}};
    for (const auto& c : cases) {
        QTemporaryDir programFolder;
        programtest::MakeProgramFolder(programFolder, "ServerName=X\n" + c.line);
        bankdir::SetProgramFolder(programFolder.path());
        const bankdir::KeptRunsSetting setting = bankdir::KeptBackupRuns();
        EXPECT_EQ(setting.runs, c.kept) << c.line.toStdString();
        EXPECT_EQ(setting.problem.startsWith("KeepBackupRuns in Server.ini is \""), c.named)
            << setting.problem.toStdString();
    }
    bankdir::SetProgramFolder({});
}

TEST_F(StateFolderTest, ARunFolderIsNotMadeInABackupsFolderAnotherUserCouldChange) {
    const QString backups = home_.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), 0777), 0);
    try {
        MakeRunBackupFolder(backups, RunStartedAt(kStart));
        FAIL() << "made";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(),
                  backups + ": other users may write to it (mode 0777); refusing to use it.");
    }
    EXPECT_TRUE(Entries(backups).isEmpty());
}

}  // namespace
}  // namespace historytest
