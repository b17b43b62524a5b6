#include <QDir>
#include <QFile>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "history/BackupRuns.h"
#include "history/StateFolder.h"
#include "program/ProgramFixture.h"
#include "startup/IniFile.h"

namespace historytest {
namespace {

using bankdir::MakeRunBackupFolder;
using bankdir::PruneRunBackupFolders;

const QDateTime kStart(QDate(2026, 12, 13), QTime(4, 5, 6));

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(StateFolderTest, ARunFolderIsNamedByItsStartAndNeverShared) {
    const QString backups = home_.filePath("abanking-update/backups");
    EXPECT_EQ(MakeRunBackupFolder(backups, kStart), backups + "/20261213-040506");
    EXPECT_EQ(MakeRunBackupFolder(backups, kStart), backups + "/20261213-040506-2");
    EXPECT_EQ(MakeRunBackupFolder(backups, kStart), backups + "/20261213-040506-3");
    for (const QString& folder : {home_.filePath("abanking-update"), backups,
                                  backups + "/20261213-040506", backups + "/20261213-040506-2"})
        EXPECT_EQ(PermissionBits(folder), 0700u) << folder.toStdString();
}

TEST_F(StateFolderTest, PruningKeepsTheNewestRunsAndNothingElseIsTouched) {
    const QString backups = home_.filePath("backups");
    // Twelve runs, two of them in one second, made in shuffled order.
    QStringList runs;
    for (int minute = 11; minute >= 1; --minute)
        runs << MakeRunBackupFolder(backups, kStart.addSecs(qint64{60} * minute));
    runs << MakeRunBackupFolder(backups, kStart.addSecs(qint64{60} * 11));
    for (const QString& run : runs) bankdir::MakePrivateFolder(run + "/inner");
    ASSERT_TRUE(QDir(backups).mkdir("keep-me"));
    QFile other(backups + "/20200101-000000.csv");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    EXPECT_TRUE(PruneRunBackupFolders(backups, 10).isEmpty());

    EXPECT_EQ(
        Entries(backups),
        QStringList({"20200101-000000.csv", "20261213-040806", "20261213-040906", "20261213-041006",
                     "20261213-041106", "20261213-041206", "20261213-041306", "20261213-041406",
                     "20261213-041506", "20261213-041606", "20261213-041606-2", "keep-me"}));
    EXPECT_TRUE(PruneRunBackupFolders(backups, 1).isEmpty());
    EXPECT_EQ(Entries(backups),
              QStringList({"20200101-000000.csv", "20261213-041606-2", "keep-me"}));
    EXPECT_TRUE(PruneRunBackupFolders(home_.filePath("absent"), 10).isEmpty());
}

TEST_F(StateFolderTest, TheNumberOfKeptRunsComesFromServerIni) {
    const struct {
        QByteArray line;
        int kept;
    } cases[] = {{"", 10},
                 {"KeepBackupRuns=3\n", 3},
                 {"KeepBackupRuns= 25 \n", 25},
                 {"KeepBackupRuns=0\n", 10},
                 {"KeepBackupRuns=-2\n", 10},
                 {"KeepBackupRuns=ten\n", 10}};
    for (const auto& c : cases) {
        QTemporaryDir programFolder;
        programtest::MakeProgramFolder(programFolder, "ServerName=X\n" + c.line);
        bankdir::SetProgramFolder(programFolder.path());
        EXPECT_EQ(bankdir::KeptBackupRuns(), c.kept) << c.line.toStdString();
    }
    bankdir::SetProgramFolder({});
}

}  // namespace
}  // namespace historytest
