#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "BuiltProgramFixture.h"

// A user outside the program's group starts the installed program: the message names the real
// settings file, not the DATA link, and says how to get in.
namespace {

using startuptest::BuiltProgramTest;
using startuptest::kOtherUserId;
using testsupport::Finished;

struct PermissionCase {
    const char* name;
    const char* file;         // the settings file the user may not read
    bool ofTheProgramsGroup;  // it belongs to group abanking-update, which may read it
    const char* message;      // after the file's real path
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
    *out << c.name;
}

const char* const kJoinTheGroup =
    "To read it, add user nobody to group abanking-update (adduser nobody abanking-update) and "
    "log in again.";

class SettingsPermissionTest : public BuiltProgramTest,
                               public testing::WithParamInterface<PermissionCase> {
  protected:
    // The system's groups and the program's group, with a group id that no group has: the
    // program sees them in a mount namespace of its own, so nothing system-wide changes.
    void writeGroups() {
        QFile system("/etc/group");
        ASSERT_TRUE(system.open(QIODevice::ReadOnly));
        for (programGroup_ = 64000; ::getgrgid(programGroup_) != nullptr; ++programGroup_) {
        }
        QFile groups(groupFile());
        ASSERT_TRUE(groups.open(QIODevice::WriteOnly));
        groups.write(system.readAll() +
                     QStringLiteral("abanking-update:x:%1:\n").arg(programGroup_).toLatin1());
    }
    QString groupFile() const { return QDir(folder_.path()).filePath("group"); }

    // Runs the program as user nobody with the groups of writeGroups. A start without a server
    // name finds no default server either.
    Finished runAsOtherUser(const QStringList& arguments) const {
        QProcessEnvironment environment = this->environment();
        environment.insert("PGHOST", "/nonexistent-server-folder");
        return testsupport::runProgram(
            "unshare",
            QStringList{"--mount", "--", "sh", "-c",
                        "mount --bind \"$0\" /etc/group && exec setpriv \"$@\"", groupFile()} +
                asOtherUser(programPath(), arguments),
            environment);
    }

    gid_t programGroup_ = 0;
};

TEST_P(SettingsPermissionTest, MessageNamesTheRealFileAndHowToGetIn) {
    const PermissionCase& c = GetParam();
    shareWithOtherUser();
    if (IsSkipped() || HasFatalFailure()) return;
    writeGroups();
    for (const char* file : {"logins.ini", "Server.ini"}) {
        const QByteArray path = QFile::encodeName(QDir(settingsFolder()).filePath(file));
        if (qstrcmp(file, c.file) != 0) {
            ASSERT_EQ(::chmod(path.constData(), 0644), 0);
            continue;
        }
        ASSERT_EQ(::chown(path.constData(), 0, c.ofTheProgramsGroup ? programGroup_ : 0), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    }

    const Finished finished = runAsOtherUser({"--unattended"});
    const QString err = QString::fromUtf8(finished.err);
    EXPECT_EQ(finished.status, 2) << testing::PrintToString(finished);
    EXPECT_TRUE(err.contains(QDir(settingsFolder()).filePath(c.file) + c.message))
        << err.toStdString();
    EXPECT_EQ(err.contains(kJoinTheGroup), c.ofTheProgramsGroup) << err.toStdString();
    EXPECT_FALSE(err.contains("/DATA/")) << err.toStdString();
}

const PermissionCase kPermissionCases[] = {
    {"LoginsOfTheProgramsGroup", "logins.ini", true, " is unreadable: Permission denied."},
    {"LoginsOfAnotherGroup", "logins.ini", false, " is unreadable: Permission denied."},
    // The server's name is then unknown: the start fails on the driver's default server.
    {"ServerIniOfTheProgramsGroup", "Server.ini", true,
     " gives no ServerName: it is unreadable: Permission denied."},
    {"ServerIniOfAnotherGroup", "Server.ini", false,
     " gives no ServerName: it is unreadable: Permission denied."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsPermissionTest, testing::ValuesIn(kPermissionCases),
                         [](const testing::TestParamInfo<PermissionCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
