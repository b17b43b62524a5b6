// The state folder (backups and run log) is used only when no other user could have made or
// changed it.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "UpdateFixture.h"
#include "common/QStringPrinting.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

using testsupport::abankingRows;

// On failure, the message carries the path, so the loop's trace and this line together name the
// case and the file.
void ChangeMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// XDG_STATE_HOME names a folder that everyone may write to, as /tmp; what another user put there
// first, or what could be swapped, makes the run refuse before any company changes, naming it.
TEST_F(UpdateTest, AStateFolderAnotherUserCouldChangeIsRefused) {
    // Computed once. A non-empty reason makes the loop skip the cases that need files of another
    // user, and the whole test is marked skipped only after the other cases have run.
    const QString noOtherUser = WhyNoOtherUser();
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50B0020", OldRows());
    setCompanies({{"T", "B0020"}});
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    // named is relative to the shared folder and is the path the box must begin with. why is text
    // the same box must contain.
    const struct {
        const char* name;
        std::function<void(const QString& state)> prepare;
        const char* named;  // the path named, under the shared folder
        const char* why;
        bool needsOtherUser = false;
    } cases[] = {
        {"state folder made by another user",
         [](const QString& state) {
             ASSERT_TRUE(QDir().mkpath(state));
             // The box must give the owner as the reason, although mode 0777 alone would also let
             // others write.
             ChangeMode(state, 0777);
             GiveToAnotherUser(state);
         },
         "abanking-update", "belongs to the user nobody", true},
        {"state folder others may write",
         [](const QString& state) {
             ASSERT_TRUE(QDir().mkpath(state));
             // 0773 keeps the test user as owner but sets the group and others write bits, so only
             // the mode can cause the refusal.
             ChangeMode(state, 0773);
         },
         "abanking-update", "other users may write to it"},
        {"backups folder of another user",
         [](const QString& state) {
             ASSERT_TRUE(QDir().mkpath(state + "/backups"));
             // The state folder itself is owned by the test user with 0700, so only the backups
             // subfolder's owner is left to refuse.
             ChangeMode(state, 0700);
             GiveToAnotherUser(state + "/backups");
         },
         "abanking-update/backups", "belongs to the user nobody", true},
        {"backups folder is a link",
         [&outside](const QString& state) {
             ASSERT_TRUE(QDir().mkpath(state));
             ChangeMode(state, 0700);
             ASSERT_TRUE(QFile::link(outside.path(), state + "/backups"));
         },
         "abanking-update/backups", "is a symbolic link"},
        {"run log is a link",
         [&target](const QString& state) {
             ASSERT_TRUE(QDir().mkpath(state));
             ChangeMode(state, 0700);
             ASSERT_TRUE(QFile::link(target, state + "/runs.log"));
         },
         "abanking-update/runs.log", "is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherUser && !noOtherUser.isEmpty()) continue;
        QTemporaryDir shared;
        // 01777 is world-writable with the sticky bit, as /tmp is.
        ChangeMode(shared.path(), 01777);
        // The program's state folder becomes shared/abanking-update. The fixture's TearDown puts
        // the variable back.
        qputenv("XDG_STATE_HOME", QFile::encodeName(shared.path()));
        const QString state = shared.filePath("abanking-update");
        WriteFile(target, "someone else's file\n");
        c.prepare(state);
        // Cleared so that texts() holds only this run's boxes, with the refusal second.
        boxes_.shown.clear();

        const bankdir::RunSummary summary = run({.unattended = true});

        EXPECT_FALSE(summary.completed);
        EXPECT_TRUE(summary.companies.empty());
        // For example, "cmdBegin_Click---><shared>/abanking-update/runs.log: " for the run log
        // case.
        const QString expected = "cmdBegin_Click--->" + shared.filePath(c.named) + ": ";
        ASSERT_EQ(boxes_.texts().size(), 2) << boxes_.texts().join('\n').toStdString();
        EXPECT_TRUE(boxes_.texts()[1].startsWith(expected)) << boxes_.texts()[1].toStdString();
        EXPECT_TRUE(boxes_.texts()[1].contains(c.why)) << boxes_.texts()[1].toStdString();
        // The company's rows are unchanged, so the refusal came before any company was replaced.
        EXPECT_EQ(abankingRows("QWKO50B0020"), OldRows());
        EXPECT_EQ(ReadFile(target), "someone else's file\n");
        EXPECT_TRUE(Entries(outside.path()) == QStringList{"target"});
    }
    if (!noOtherUser.isEmpty())
        GTEST_SKIP() << "the cases of another user's folders: " << noOtherUser.toStdString();
}

// Another user who made the state folder first swapped a run folder for one holding their rows:
// a restore of that run by name refuses it.
TEST_F(UpdateTest, ARestoreUsesNoRunFolderAnotherUserCouldHaveSwapped) {
    // lchown to user nobody needs root and an existing user nobody.
    if (const QString why = WhyNoOtherUser(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    makeCompany("QWKO50B0021", OldRows());
    setCompanies({{"T", "B0021"}});
    QTemporaryDir shared;
    ChangeMode(shared.path(), 01777);
    qputenv("XDG_STATE_HOME", QFile::encodeName(shared.path()));
    const QString run = shared.filePath("abanking-update/backups/20261213-040506");
    ASSERT_TRUE(QDir().mkpath(run));
    WriteFile(run + "/QWKO50B0021.csv",
              "\"ba_no\",\"ba_name\",\"at_ename\",\"at_dcr\",\"at_doc\"\r\n"
              "\"6660001\",\"planted\",\"\",\"\",\"\"\r\n");
    for (const QString& path :
         {shared.filePath("abanking-update"), shared.filePath("abanking-update/backups"), run,
          run + "/QWKO50B0021.csv"})
        GiveToAnotherUser(path);

    QString printed;
    // Status 2, with nothing printed, and the old rows kept: the restore stopped before reading
    // the planted file.
    EXPECT_EQ(Restore("20261213-040506", std::nullopt, &printed), 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(abankingRows("QWKO50B0021"), OldRows());
    ASSERT_EQ(boxes_.texts().size(), 1);
    EXPECT_TRUE(boxes_.texts()[0].startsWith(shared.filePath("abanking-update") + ": "))
        << boxes_.texts()[0].toStdString();
}

}  // namespace
}  // namespace updatetest
