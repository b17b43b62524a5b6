#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/BackupRuns.h"
#include "history/RunList.h"
#include "history/RunLog.h"
#include "history/SourceDescription.h"
#include "history/StateFolder.h"

namespace historytest {
namespace {

using bankdir::RunManifest;

const QJsonObject kFileSource{{"file", "/opt/abanking-update/ABANKING.mdb"},
                              {"sha256", "e601503298460f92cc60ae2bbcfe28d83f070e672f05a976dd21"}};

RunManifest RunOf(const QString& run, const QDateTime& started, const QJsonObject& source) {
    RunManifest manifest = bankdir::NewRun(run, "SQLHOST01", "operator");
    manifest.started = started;
    manifest.source = source;
    return manifest;
}

// Logs one company of run; with a backup, it is written into the run's folder.
void Log(const RunManifest& run, const QString& database, const QString& outcome,
         QString backupFolder = {}) {
    bankdir::RunLogEntry entry;
    entry.time = run.started.addSecs(1);
    entry.runId = run.id;
    entry.runStarted = run.started;
    entry.run = run.run;
    entry.source = run.source;
    entry.database = database;
    entry.outcome = outcome;
    if (!backupFolder.isEmpty()) {
        entry.backupFile = backupFolder + "/" + database + ".csv";
        QFile(entry.backupFile).open(QIODevice::WriteOnly);
    }
    bankdir::RunLog(bankdir::RunLogPath(), [](const QString& failure) {
        ADD_FAILURE() << failure.toStdString();
    }).append(entry);
}

QDateTime At(int day, int hour, int minute = 0) {
    return {QDate(2026, 12, day), QTime(hour, minute)};
}

TEST_F(StateFolderTest, TheRunsAreListedNewestFirstWithWhetherTheyCanBeRestored) {
    const QString backups = bankdir::BackupsFolder();
    // A window run that backed up one company, failed one and skipped one.
    const RunManifest window = RunOf("window", At(13, 4), kFileSource);
    const QString windowFolder = bankdir::MakeRunBackupFolder(backups, window);
    Log(window, "QWKO500001", "replaced", windowFolder);
    Log(window, "QWKO500002", "failed");
    Log(window, "kind \"X\", key \"1\"", "skipped");
    // A run without backups, and one whose backups were pruned.
    const RunManifest noBackup = RunOf("unattended", At(13, 5), kFileSource);
    Log(noBackup, "QWKO500001", "replaced");
    const RunManifest pruned =
        RunOf("unattended", At(13, 5, 30), bankdir::DescribeSourceDatabase("QWKO50S0001"));
    Log(pruned, "QWKO500001", "replaced", bankdir::MakeRunBackupFolder(backups, pruned));
    QDir(backups + "/20261213-053000").removeRecursively();
    // A restore of the window run, which backed up what it replaced.
    const RunManifest restore =
        RunOf("restore", At(13, 6), bankdir::DescribeRestoredRun(windowFolder));
    Log(restore, "QWKO500001", "restored", bankdir::MakeRunBackupFolder(backups, restore));
    // A run folder whose log lines are gone, one of an earlier version, and a line of an
    // earlier version's log.
    const QString unlogged =
        bankdir::MakeRunBackupFolder(backups, RunOf("unattended", At(12, 10), {}));
    QFile(unlogged + "/QWKO500001.csv").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkpath(backups + "/20250101-120000"));
    QFile(backups + "/20250101-120000/QWKO500001.csv").open(QIODevice::WriteOnly);
    QFile log(bankdir::RunLogPath());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(R"({"database":"QWKO500001","outcome":"replaced","run":"window"})"
              "\n");
    log.close();

    EXPECT_EQ(bankdir::RunListText(),
              "2026-12-13 06:00:00  restore  backups of 20261213-040000  1 company: 1 restored  "
              "restore: abanking-update --restore 20261213-060000\n"
              "2026-12-13 05:30:00  unattended  QWKO50S0001  1 company: 1 replaced  no restore: "
              "its backups were removed\n"
              "2026-12-13 05:00:00  unattended  ABANKING.mdb sha256:e6015032  1 company: 1 "
              "replaced  no restore: no backup was kept\n"
              "2026-12-13 04:00:00  window  ABANKING.mdb sha256:e6015032  3 companies: 1 "
              "replaced, 1 failed, 1 skipped  restore: abanking-update --restore 20261213-040000\n"
              "2026-12-12 10:00:00  unattended  no source  1 backup, not in the run log  restore: "
              "abanking-update --restore 20261212-100000\n"
              "2025-01-01 12:00:00  earlier version  no source  1 backup, not in the run log  "
              "restore: abanking-update --restore 20250101-120000 --force\n");
}

// Each folder is listed once and names itself in its restore command: a run whose manifest was
// deleted is one line (not also an earlier version's folder), two folders of one run id say so,
// a folder name that is not UTF-8 is shown escaped, and names and sources read from files are
// escaped too. A start in the future is warned of.
TEST_F(StateFolderTest, EachFolderIsListedOnceUnderItsOwnNameAndStrangeNamesEscaped) {
    const QString backups = bankdir::BackupsFolder();
    // A run whose folder lost its manifest.
    const RunManifest lost = RunOf("unattended", At(13, 4), kFileSource);
    const QString lostFolder = bankdir::MakeRunBackupFolder(backups, lost);
    Log(lost, "QWKO500001", "replaced", lostFolder);
    ASSERT_TRUE(QFile::remove(lostFolder + "/manifest.json"));
    // A run whose folder was copied beside it.
    const RunManifest copied = RunOf("window", At(13, 5), kFileSource);
    const QString copiedFolder = bankdir::MakeRunBackupFolder(backups, copied);
    Log(copied, "QWKO500001", "replaced", copiedFolder);
    ASSERT_TRUE(QDir().mkpath(backups + "/copy"));
    for (const QString name : {"manifest.json", "QWKO500001.csv"})
        ASSERT_TRUE(QFile::copy(copiedFolder + "/" + name, backups + "/copy/" + name));
    // A folder whose name is not UTF-8, and a run whose source name holds an escape sequence.
    const QByteArray notUtf8 = QFile::encodeName(backups) + "/2026\xff\x1b[2J-1";
    ASSERT_EQ(::mkdir(notUtf8.constData(), 0700), 0);
    const RunManifest strange =
        RunOf("unattended\n", At(13, 6), {{"file", "/tmp/ABANKING\x1b[2J.mdb"}});
    Log(strange, "QWKO500001", "replaced", bankdir::MakeRunBackupFolder(backups, strange));
    // A run whose clock was a year ahead.
    const RunManifest ahead = RunOf("unattended", At(13, 7).addYears(1), {});
    Log(ahead, "QWKO500001", "replaced", bankdir::MakeRunBackupFolder(backups, ahead));

    EXPECT_EQ(
        bankdir::RunListText(),
        "2027-12-13 07:00:00  unattended  no source  1 company: 1 replaced  restore: "
        "abanking-update --restore 20271213-070000  warning: its start is in the future; the "
        "clock was ahead when it ran\n"
        "2026-12-13 06:00:00  \"unattended\\u{a}\"  \"ABANKING\\u{1b}[2J.mdb\"  1 company: 1 "
        "replaced  restore: abanking-update --restore 20261213-060000\n"
        "2026-12-13 05:00:00  window  ABANKING.mdb sha256:e6015032  1 company: 1 replaced  "
        "restore: abanking-update --restore 20261213-050000  shares its run id with the folder "
        "copy\n"
        "2026-12-13 05:00:00  window  ABANKING.mdb sha256:e6015032  1 company: 1 replaced  "
        "restore: abanking-update --restore copy  shares its run id with the folder "
        "20261213-050000\n"
        "2026-12-13 04:00:00  unattended  ABANKING.mdb sha256:e6015032  1 company: 1 replaced  "
        "no restore: its folder 20261213-040000 has lost its manifest.json, so its backups "
        "cannot be tied to their run\n"
        "unknown start  unknown run  no restore: the folder \"2026\\x{ff}\\u{1b}[2J-1\" has a "
        "name that is not UTF-8; rename it to restore it\n");
    // Qt cannot name the folder to remove it with the rest.
    ::rmdir(notUtf8.constData());
}

TEST_F(StateFolderTest, AnEmptyStateFolderHasNoRunsAndAnUntrustedOneIsRefused) {
    EXPECT_EQ(bankdir::RunListText(), "No runs are recorded in " + bankdir::StateFolder() + ".\n");
    bankdir::MakePrivateFolder(bankdir::StateFolder());
    QFile::setPermissions(bankdir::StateFolder(),
                          QFile::permissions(bankdir::StateFolder()) | QFileDevice::WriteGroup);
    EXPECT_THROW(bankdir::RunListText(), db::Error);
}

}  // namespace
}  // namespace historytest
