// A run killed while it wrote a backup leaves a temporary file; the next run removes such files
// of its own state folder, and nothing else.
#include <QDir>
#include <QFile>

#include "UpdateFixture.h"
#include "history/BackupFile.h"
#include "history/BackupRuns.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

TEST_F(UpdateTest, TheNextRunRemovesItsOwnStaleTemporaryFilesOnly) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50M0001", OldRows());
    setCompanies({{"T", "M0001"}});
    const QString backups = QDir(stateFolder()).filePath("backups");
    const bankdir::RunManifest killedRun = bankdir::NewRun("unattended", "SQLHOST01", "operator");
    const QString killed = bankdir::MakeRunBackupFolder(backups, killedRun);
    QTemporaryDir elsewhere;
    const struct {
        const char* name;
        QString path;
        bool removed;
    } files[] = {
        {"a backup's temporary file", killed + "/QWKO50M0003.csv.tmp-Ab3xYz", true},
        {"a manifest's temporary file", killed + "/manifest.json.tmp-q1W2e3", true},
        {"the run counter's temporary file", backups + "/run-number.tmp-Zx9Yw8", true},
        {"a backup's name directly in the backups folder", backups + "/QWKO50M0003.csv.tmp-Ab3xYz",
         false},
        {"a finished backup", killed + "/QWKO50M0002.csv", false},
        {"a name of another program", killed + "/notes.txt.tmp-Ab3xYz", false},
        {"another suffix length", killed + "/QWKO50M0003.csv.tmp-Ab3", false},
        {"a file outside the state folder", elsewhere.filePath("QWKO50M0003.csv.tmp-Ab3xYz"),
         false},
    };
    for (const auto& file : files) WriteFile(file.path, "\"ba_no\"\r\n");
    // The finished backup is whole, so that its folder is kept.
    db::RowSet finished;
    finished.columns = {"ba_no"};
    WriteFile(killed + "/QWKO50M0002.csv",
              bankdir::BackupFileBytes(finished, {killedRun.id, "QWKO50M0002"}));
    // Links are never followed, whether to a file or to a folder.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("QWKO50M0003.csv.tmp-Ab3xYz"),
                            killed + "/QWKO50M0004.csv.tmp-Ab3xYz"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), backups + "/20000101-000000"));

    ASSERT_TRUE(run({.unattended = true}).completed);

    for (const auto& file : files) EXPECT_EQ(QFile::exists(file.path), !file.removed) << file.name;
    EXPECT_TRUE(QFileInfo(killed + "/QWKO50M0004.csv.tmp-Ab3xYz").isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("QWKO50M0003.csv.tmp-Ab3xYz")));
}

}  // namespace
}  // namespace updatetest
