/*
 * Tests where the state folder is found, how MakePrivateFolder creates folders, and how
 * WriteNewFileDurably writes files. Failures are reported as db::Error, whose description names
 * the path and carries the system's error text.
 */
#include <QDir>
#include <QFile>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/DurableFile.h"
#include "history/StateFolder.h"

namespace historytest {
namespace {

using bankdir::StateFolder;

TEST_F(StateFolderTest, FollowsXdgStateHomeOrElseTheHomeFolder) {
    EXPECT_EQ(StateFolder(), home_.filePath("abanking-update"));
    EXPECT_EQ(bankdir::BackupsFolder(), home_.filePath("abanking-update/backups"));
    EXPECT_EQ(bankdir::RunLogPath(), home_.filePath("abanking-update/runs.log"));
    // This fallback is used when XDG_STATE_HOME is empty, relative or unset, following the XDG
    // rule that only an absolute path counts.
    const QString fallback = QDir::homePath() + "/.local/state/abanking-update";
    for (const char* value : {"", "relative/state"}) {
        qputenv("XDG_STATE_HOME", value);
        EXPECT_EQ(StateFolder(), fallback) << value;
    }
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(StateFolder(), fallback);
}

TEST_F(StateFolderTest, MakesEveryMissingFolderPrivateAndLeavesExistingOnesAlone) {
    const QString deep = home_.filePath("a/b/c");
    // Widens the existing parent's permissions first, so that comparing against before shows
    // MakePrivateFolder left a folder that already existed untouched.
    QFile::setPermissions(home_.path(), QFile::permissions(home_.path()) | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    const unsigned before = PermissionBits(home_.path());
    bankdir::MakePrivateFolder(deep);
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(PermissionBits(home_.filePath(folder)), 0700u) << folder;
    EXPECT_EQ(PermissionBits(home_.path()), before);
    // A second call on folders that now exist must not throw.
    bankdir::MakePrivateFolder(deep);  // already there
}

TEST_F(StateFolderTest, AFolderThatCannotBeMadeIsNamed) {
    QFile file(home_.filePath("plain-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        // The error names plain-file, the first folder that could not be made, not the inner path
        // that was asked for.
        bankdir::MakePrivateFolder(home_.filePath("plain-file/inner"));
        FAIL() << "no error";
    } catch (const db::Error& error) {
        // A file stands where a folder is needed.
        EXPECT_EQ(error.description(),
                  "Cannot create the folder " + home_.filePath("plain-file") + ": File exists");
    }
}

// A durable file is new: one that is there already, a backup above all, is never replaced.
TEST_F(StateFolderTest, ADurableFileIsWholePrivateNeverReplacedAndLeavesNoTemporaryFile) {
    const QString path = home_.filePath("table.csv");
    bankdir::WriteNewFileDurably(path, "first");
    try {
        // The second write is refused with "File exists" and leaves the first contents, not the
        // longer text.
        bankdir::WriteNewFileDurably(path, "second, longer");
        ADD_FAILURE() << "replaced";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), "Cannot write the file " + path + ": File exists");
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "first");
    EXPECT_EQ(PermissionBits(path), 0600u);
    // Only table.csv is left, so any temporary file used while writing has been removed.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files), QStringList{"table.csv"});
}

TEST_F(StateFolderTest, AFileThatCannotBeWrittenIsNamedAndLeavesNothingBehind) {
    // A folder in the file's place is never replaced by the finished file.
    ASSERT_TRUE(QDir(home_.path()).mkdir("table.csv"));
    const QString path = home_.filePath("table.csv");
    try {
        bankdir::WriteNewFileDurably(path, "rows");
        FAIL() << "no error";
    } catch (const db::Error& error) {
        // A folder at the path gives the same "File exists" error as a file does.
        EXPECT_EQ(error.description(), "Cannot write the file " + path + ": File exists");
    }
    // Even when the write fails, no temporary file is left in the folder.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files), QStringList());
    // A missing parent folder is not created, so the write throws.
    EXPECT_THROW(bankdir::WriteNewFileDurably(home_.filePath("missing/x.csv"), "rows"), db::Error);
}

}  // namespace
}  // namespace historytest
