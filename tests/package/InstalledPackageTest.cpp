/*
 * Installs the built package with dpkg into a scratch root, then checks what it does to settings,
 * ODBC driver registrations and upgrades, and that it runs. Each test skips when the scratch root
 * cannot be used. InstalledPackageTest installs kPackage in SetUp and records the shipped
 * Server.ini. UpgradeTest builds on that and is run for each edited or unedited, changed or
 * unchanged combination. InstalledProgramTest also runs the installed binary against a test server
 * and drops the company database it made when it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PackageFile.h"
#include "ScratchRoot.h"
#include "support/Process.h"
#include "support/TestServer.h"

// The package installed, upgraded, run and purged by dpkg, in a scratch root.
namespace {

using packagetest::kPackage;
using packagetest::ScratchRoot;
using testsupport::Finished;

// An absolute path as seen inside the installed system; ScratchRoot::path maps it into the scratch
// root.
const QString kSettingsFolder = QStringLiteral("/etc/abanking-update");

// A file that cannot be read gives an empty array, so a missing file compares equal to empty
// content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstalledPackageTest : public testing::Test {
  protected:
    void SetUp() override {
        // Skips the whole fixture, and every test derived from it, when dpkg --root cannot run.
        if (!ScratchRoot::possible()) GTEST_SKIP() << "dpkg --root needs root";
        ASSERT_TRUE(QFileInfo(kPackage).isFile()) << kPackage.toStdString() << " was not built";
        root_ = std::make_unique<ScratchRoot>();
        const Finished installed = root_->dpkg({"--install", kPackage});
        ASSERT_EQ(installed.status, 0) << testing::PrintToString(installed);
        // Read right after the install, before any test edits it, so upgrade cases can compare
        // against what was shipped.
        shippedServerIni_ = settings("Server.ini");
    }

    QString settingsPath(const QString& name) const {
        return root_->path(kSettingsFolder + '/' + name);
    }
    QByteArray settings(const QString& name) const { return contentOf(settingsPath(name)); }

    // Root and the program's group read the file, nobody else.
    void expectProtected(const QString& name) const {
        // st_mode is masked with 07777, so setuid, setgid and sticky bits count too and the mode
        // must be exactly 0640.
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(settingsPath(name)).constData(), &status), 0)
            << name.toStdString();
        EXPECT_EQ(status.st_mode & 07777, 0640u) << name.toStdString();
        EXPECT_EQ(status.st_uid, 0u) << name.toStdString();
        // The group must be the program's group as it exists in the scratch root, not a fixed
        // number.
        EXPECT_EQ(status.st_gid, root_->programGroup()) << name.toStdString();
    }

    std::unique_ptr<ScratchRoot> root_;
    QByteArray shippedServerIni_;
};

TEST_F(InstalledPackageTest, SettingsAreInstalledForTheProgramsGroupAndPurgedWithThePackage) {
    EXPECT_EQ(root_->packageStatus(), "install ok installed");
    for (const char* name : {"Server.ini", "logins.ini"}) {
        expectProtected(name);
        EXPECT_TRUE(settings(name).size() > 0) << name;
    }
    // logins.ini must hold the BuiltInLogin section, not only be non-empty.
    EXPECT_TRUE(settings("logins.ini").contains("[BuiltInLogin]"));

    const Finished purged = root_->dpkg({"--purge", "abanking-update"});
    EXPECT_EQ(purged.status, 0) << testing::PrintToString(purged);
    // Purge removes the settings folder and the package's folder under var/lib, not just the
    // package record.
    EXPECT_FALSE(QFileInfo::exists(root_->path(kSettingsFolder)));
    EXPECT_FALSE(QFileInfo::exists(root_->path("/var/lib/abanking-update")));
    EXPECT_NE(root_->packageStatus(), "install ok installed");
}

// Packages before 5.1 shipped the settings as dpkg conffiles: after the upgrade dpkg lists none
// (not even as obsolete), the administrator's edited file is kept, an unedited one follows the
// defaults, and both are protected as the package protects them.
TEST(ConffileUpgrade, TheOldConffilesAreForgottenAndEditedSettingsKept) {
    if (!ScratchRoot::possible()) GTEST_SKIP() << "dpkg --root needs root";
    QTemporaryDir work;
    // Builds a conffile-era package from kPackage in the work folder, to upgrade from.
    const QString old = packagetest::ConffileEra(kPackage, work.path());
    const ScratchRoot root;
    const Finished installed = root.dpkg({"--install", old});
    ASSERT_EQ(installed.status, 0) << testing::PrintToString(installed);
    const QString serverIni = root.path("/etc/abanking-update/Server.ini");
    QFile edited(serverIni);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A CRLF line like the shipped ini files; the upgrade must leave these exact bytes.
    edited.write("ServerName=SQLHOST01\r\n");
    edited.close();

    const Finished upgraded = root.dpkg({"--install", kPackage});
    ASSERT_EQ(upgraded.status, 0) << testing::PrintToString(upgraded);
    const Finished conffiles =
        testsupport::runProgram("dpkg-query", {"--admindir=" + root.path("/var/lib/dpkg"), "--show",
                                               "--showformat=${Conffiles}", "abanking-update"});
    // An empty Conffiles field means dpkg lists none, not even as obsolete.
    EXPECT_EQ(conffiles.out.trimmed(), "") << testing::PrintToString(conffiles);
    EXPECT_EQ(contentOf(serverIni), "ServerName=SQLHOST01\r\n");
    // The unedited logins.ini must equal the default copy under usr/share.
    EXPECT_EQ(contentOf(root.path("/etc/abanking-update/logins.ini")),
              contentOf(root.path("/usr/share/abanking-update/logins.ini")));
    for (const char* name : {"Server.ini", "logins.ini"}) {
        struct stat status {};
        const QString path = root.path(QStringLiteral("/etc/abanking-update/") + name);
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
        EXPECT_EQ(status.st_gid, root.programGroup()) << name;
    }
    // Neither backup name may be left beside the kept file.
    EXPECT_FALSE(QFileInfo::exists(serverIni + ".dpkg-bak"));
    EXPECT_FALSE(QFileInfo::exists(serverIni + ".dpkg-backup"));
}

// With no driver registered as "SQL Server", the package registers FreeTDS under that name and
// purge removes that registration alone; a driver of that name already there is left alone.
TEST(DriverRegistration, FreeTdsIsRegisteredOnlyWhereNoDriverHasTheProgramsName) {
    if (!ScratchRoot::possible()) GTEST_SKIP() << "dpkg --root needs root";
    const QByteArray freeTds =
        "[FreeTDS]\nDescription=TDS driver\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n";
    const QByteArray microsoft =
        "[SQL Server]\nDescription=Microsoft\nDriver=/opt/microsoft/msodbcsql18/lib64/"
        "libmsodbcsql-18.so\n";
    const struct {
        const char* name;
        QByteArray before;
        // Also false when the line was already there before the install, since only the package
        // writes this exact text.
        bool registered;  // [SQL Server] names FreeTDS's library after the install
    } cases[] = {
        {"FreeTDS registered as FreeTDS", freeTds, true},
        {"a driver of the program's name already", freeTds + "\n" + microsoft, false},
        {"no driver", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchRoot root;
        const QString drivers = root.path("/etc/odbcinst.ini");
        ASSERT_TRUE(QDir().mkpath(root.path("/etc")));
        QFile file(drivers);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.before);
        file.close();

        const Finished installed = root.dpkg({"--install", kPackage});
        ASSERT_EQ(installed.status, 0) << testing::PrintToString(installed);
        const QByteArray afterInstall = contentOf(drivers);
        // What was there before must stay as the start of the file, so any registration is only
        // appended.
        EXPECT_TRUE(afterInstall.startsWith(c.before)) << afterInstall.toStdString();
        EXPECT_EQ(afterInstall.contains("[SQL Server]\nDescription=FreeTDS, registered by "
                                        "abanking-update\nDriver=/usr/lib/x86_64-linux-gnu/odbc/"
                                        "libtdsodbc.so"),
                  c.registered)
            << afterInstall.toStdString();
        if (c.before.isEmpty()) {
            // With no drivers at all, the install still succeeds but warns on stderr.
            EXPECT_TRUE(installed.err.contains("no ODBC driver is registered as \"SQL Server\""))
                << installed.err.toStdString();
        }

        const Finished purged = root.dpkg({"--purge", "abanking-update"});
        ASSERT_EQ(purged.status, 0) << testing::PrintToString(purged);
        // Purge must leave the file as it was before. The comparison is trimmed, so differences
        // only in surrounding whitespace do not count.
        EXPECT_EQ(contentOf(drivers).trimmed(), c.before.trimmed());
    }
}

// What the administrator did to Server.ini and what the newer package ships.
struct UpgradeCase {
    const char* name;
    bool edited;
    bool defaultsChanged;
};

// Makes gtest print the case by its name rather than as raw bytes.
void PrintTo(const UpgradeCase& c, std::ostream* out) {
    *out << c.name;
}

// Inherits SetUp, so each parameter starts from a fresh installation of kPackage.
class UpgradeTest : public InstalledPackageTest, public testing::WithParamInterface<UpgradeCase> {};

// A scripted upgrade has nobody to answer a question: it never asks one, keeps what the
// administrator wrote and follows the shipped defaults everywhere else.
TEST_P(UpgradeTest, NeverAsksKeepsEditedSettingsAndFollowsChangedDefaults) {
    const UpgradeCase& c = GetParam();
    const QByteArray edited = "ServerName=SQLHOST01\r\nUserId=accounting\r\n";
    if (c.edited) {
        QFile file(settingsPath("Server.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited);
    }
    QTemporaryDir work;
    // Repackages kPackage under the test version with ".1" appended, so dpkg sees it as an
    // upgrade. When defaultsChanged is set, its Server.ini defaults are changed.
    const QString newer = packagetest::Repackaged(kPackage, work.path(), ABANKING_TEST_VERSION ".1",
                                                  c.defaultsChanged);

    const Finished upgraded = root_->dpkg({"--install", newer});
    EXPECT_EQ(upgraded.status, 0) << testing::PrintToString(upgraded);
    EXPECT_EQ(root_->packageStatus(), "install ok installed");
    const QByteArray defaults =
        c.defaultsChanged ? shippedServerIni_ + "; new defaults\r\n" : shippedServerIni_;
    EXPECT_EQ(settings("Server.ini"), c.edited ? edited : defaults);
    // The notice must appear only when an edited file is kept while the defaults changed. In the
    // other three cases nothing is printed.
    EXPECT_EQ(upgraded.err.contains("Server.ini was edited and is kept as it is"),
              c.edited && c.defaultsChanged)
        << upgraded.err.toStdString();
    expectProtected("Server.ini");
    expectProtected("logins.ini");
}

// All four combinations of edited and defaults changed.
const UpgradeCase kUpgradeCases[] = {
    {"EditedWhileTheDefaultsChanged", true, true},
    {"EditedWhileTheDefaultsStayed", true, false},
    {"UneditedWhileTheDefaultsChanged", false, true},
    {"UneditedWhileTheDefaultsStayed", false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpgradeTest, testing::ValuesIn(kUpgradeCases),
                         [](const testing::TestParamInfo<UpgradeCase>& testCase) {
                             // Uses the case's own name as the test name, so each name is valid
                             // and unique.
                             return std::string(testCase.param.name);
                         });

class InstalledProgramTest : public InstalledPackageTest {
  protected:
    void TearDown() override {
        // Empties PCOMPANY and drops the company database the run test made, so the shared test
        // server is left without them.
        testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
        testsupport::dropDatabase(kCompany);
    }

    // The program through its link in usr/bin, without a display and with a lock of its own.
    Finished runInstalled(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing the display variables makes the program run without a graphical session.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        // Lock and state go to folders of this fixture, so runs neither collide with others nor
        // write to the real state folder.
        environment.insert("XDG_STATE_HOME", stateDir_.path());
        return testsupport::runProgram(root_->path("/usr/bin/abanking-update"), arguments,
                                       environment);
    }

    const QString kCompany = QStringLiteral("QWKO50PKG01");
    QTemporaryDir lockDir_;
    QTemporaryDir stateDir_;
};

TEST_F(InstalledProgramTest, AnswersAndRunsUnattendedWithTheSettingsOfItsEtcTree) {
    const Finished version = runInstalled({"--version"});
    EXPECT_EQ(version.status, 0) << testing::PrintToString(version);
    EXPECT_EQ(version.out, "abanking-update " ABANKING_TEST_VERSION "\n");
    const Finished help = runInstalled({"--help"});
    EXPECT_EQ(help.status, 0) << testing::PrintToString(help);
    EXPECT_TRUE(help.out.contains("--unattended"));

    // DATA names the installed /etc/abanking-update; here it names the scratch root's instead.
    const QString programFolder = root_->path("/usr/lib/abanking-update");
    // Checks the installed link points at the real settings folder before swapping it for the
    // scratch root's copy.
    ASSERT_EQ(QFile::symLinkTarget(programFolder + "/DATA"), kSettingsFolder);
    ASSERT_TRUE(QFile::remove(programFolder + "/DATA"));
    ASSERT_TRUE(QFile::link(root_->path(kSettingsFolder), programFolder + "/DATA"));
    QFile serverIni(settingsPath("Server.ini"));
    ASSERT_TRUE(serverIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Points the installed settings at the test server; the line ends in CRLF like the shipped
    // file.
    serverIni.write("ServerName=" + testsupport::serverHost().toLatin1() + "\r\n");
    serverIni.close();
    ASSERT_TRUE(
        QFile::copy(testsupport::testDataPath("ABANKING.mdb"), programFolder + "/ABANKING.mdb"));
    testsupport::createCompanyDatabase(kCompany);
    // Leaves exactly one row in PCOMPANY, and the run is expected to report one line, for
    // kCompany.
    testsupport::runSql("QWKEYDBKO50",
                        "DELETE FROM PCOMPANY; INSERT INTO PCOMPANY VALUES ('PKG01', 'T');");

    const Finished run = runInstalled({"--unattended"});
    EXPECT_EQ(run.status, 0) << testing::PrintToString(run);
    // The count reported on stdout must match the rows actually found in the company database
    // afterwards.
    EXPECT_EQ(run.out, "QWKO50PKG01 replaced 4000 rows\n");
    EXPECT_EQ(testsupport::abankingRows(kCompany).size(), 4000u);
}

}  // namespace
