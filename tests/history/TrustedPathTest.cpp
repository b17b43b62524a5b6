/*
 * Tests the path checks used for the state folder. A folder or file is accepted only if it is not
 * a symbolic link, is of the expected kind, belongs to the current user and is not writable by
 * group or others. Each refusal is a db::Error reading "path: reason; refusing to use it.".
 * ReadTrustedFile and OpenTrustedFile check the file they opened, and CheckStateFolder applies the
 * checks to whichever of the state folder, backups folder and run log exist.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "db/Error.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"

namespace historytest {
namespace {

// chmod sets the mode exactly, without the umask, so a case can ask for bits such as 0622.
void MakeFile(const QString& path, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    // ASSERT in a void helper returns only from the helper, so a failed chmod is recorded and the
    // case goes on.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void MakeFolder(const QString& path, mode_t mode) {
    ASSERT_TRUE(QDir().mkpath(path));
    // mkpath creates the folder with the umask applied, so chmod afterwards sets the exact mode
    // the case names.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// What the checks take and what they refuse, and why.
TEST_F(StateFolderTest, OnlyWhatNoOtherUserCouldChangeIsTrusted) {
    const bool asRoot = ::geteuid() == 0;
    const QString base = home_.path();
    const auto giveAway = [](const QString& path) {
        // lchown changes the path itself, not a link's target, and hands it to user and group
        // 65534. Only root can do this, which is why the cases that use it need root.
        return ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    const struct {
        const char* name;
        bool folder;  // checked as a folder, else as a file
        std::function<void(const QString& path)> make;
        const char* why;  // empty when trusted
        bool needsRoot;
    } cases[] = {
        {"own private folder", true, [](const QString& p) { MakeFolder(p, 0700); }, "", false},
        {"own folder others may read", true, [](const QString& p) { MakeFolder(p, 0755); }, "",
         false},
        {"folder its group may write", true, [](const QString& p) { MakeFolder(p, 0770); },
         "other users may write to it (mode 0770)", false},
        {"shared folder with sticky bit", true, [](const QString& p) { MakeFolder(p, 01777); },
         "other users may write to it (mode 1777)", false},
        {"link to an own folder", true,
         [&](const QString& p) {
             MakeFolder(base + "/real", 0700);
             QFile::link(base + "/real", p);
         },
         "is a symbolic link", false},
        {"file where a folder is wanted", true, [](const QString& p) { MakeFile(p, 0600); },
         "is not a folder", false},
        {"folder of another user", true,
         [&](const QString& p) {
             MakeFolder(p, 0700);
             giveAway(p);
         },
         "belongs to the user ", true},
        {"own private file", false, [](const QString& p) { MakeFile(p, 0600); }, "", false},
        {"file others may write", false, [](const QString& p) { MakeFile(p, 0622); },
         "other users may write to it (mode 0622)", false},
        {"link to an own file", false,
         [&](const QString& p) {
             MakeFile(base + "/real-file", 0600);
             QFile::link(base + "/real-file", p);
         },
         "is a symbolic link", false},
        {"folder where a file is wanted", false, [](const QString& p) { MakeFolder(p, 0700); },
         "is not a regular file", false},
        {"file of another user", false,
         [&](const QString& p) {
             MakeFile(p, 0600);
             giveAway(p);
         },
         "belongs to the user ", true},
    };
    // Numbered only for cases that actually run, giving each its own path case1, case2 and so on,
    // so no case meets another's leftovers.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that hand a path to another user cannot be prepared without root, so they are
        // skipped.
        if (c.needsRoot && !asRoot) continue;
        const QString path = base + QStringLiteral("/case%1").arg(++number);
        c.make(path);
        const auto check = [&] {
            if (c.folder)
                bankdir::CheckTrustedFolder(path);
            else
                bankdir::CheckTrustedFile(path);
        };
        // An empty reason means the path must be accepted without an exception.
        if (*c.why == '\0') {
            EXPECT_NO_THROW(check());
            continue;
        }
        try {
            check();
            ADD_FAILURE() << "trusted";
        } catch (const db::Error& error) {
            // Only the start of the message is compared. For another user's path the reason
            // continues after "the user " with a name this test does not fix.
            EXPECT_TRUE(error.description().startsWith(path + ": " + c.why))
                << error.description().toStdString();
            EXPECT_TRUE(error.description().endsWith("; refusing to use it."));
        }
        if (!c.folder) {
            // Opening checks the file it opened, so a swap after the check gains nothing.
            EXPECT_THROW(bankdir::ReadTrustedFile(path, "Cannot read"), db::Error);
        }
    }
    // Skipping at the end, not the start, lets every other case run first and still marks the test
    // as partly skipped.
    if (!asRoot) GTEST_SKIP() << "the cases of another user's files need root";
}

TEST_F(StateFolderTest, AFileIsOpenedWithoutFollowingALink) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target");
    MakeFile(target, 0600);
    const QString link = home_.filePath("runs.log");
    ASSERT_TRUE(QFile::link(target, link));
    try {
        ::close(bankdir::OpenTrustedFile(link, O_WRONLY | O_APPEND | O_CREAT, "Cannot write"));
        FAIL() << "opened";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), link + ": is a symbolic link; refusing to use it.");
    }
    // The target read directly is accepted and gives back the "text" that MakeFile wrote.
    EXPECT_EQ(bankdir::ReadTrustedFile(target, "Cannot read"), "text");
    try {
        // The message is the given prefix, then the path, then the system's error text.
        bankdir::ReadTrustedFile(home_.filePath("absent"), "Cannot read the file");
        FAIL() << "read";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.description(), "Cannot read the file " + home_.filePath("absent") +
                                           ": No such file or directory");
    }
}

// The state folder, its backups folder and its run log are checked where they exist.
TEST_F(StateFolderTest, TheStateFolderIsCheckedWhereItExists) {
    // Nothing in the state folder exists yet, and that is not an error.
    EXPECT_NO_THROW(bankdir::CheckStateFolder());  // nothing there yet
    const QString state = bankdir::StateFolder();
    // mkpath creates the state folder as a side effect with the umask's mode, so the next line
    // sets it to 0700 afterwards.
    MakeFolder(state + "/backups", 0700);
    MakeFolder(state, 0700);
    MakeFile(state + "/runs.log", 0600);
    EXPECT_NO_THROW(bankdir::CheckStateFolder());
    // Makes one path at a time writable by others, so each failure must name that exact path.
    for (const QString& path : {state, state + "/backups", state + "/runs.log"}) {
        SCOPED_TRACE(path.toStdString());
        const auto mode = QFile::permissions(path);
        QFile::setPermissions(path, mode | QFileDevice::WriteOther);
        try {
            bankdir::CheckStateFolder();
            ADD_FAILURE() << "trusted";
        } catch (const db::Error& error) {
            EXPECT_TRUE(error.description().startsWith(path + ": other users may write to it"))
                << error.description().toStdString();
        }
        // Puts the mode back, so the next iteration has only its own path at fault.
        QFile::setPermissions(path, mode);
    }
}

}  // namespace
}  // namespace historytest
