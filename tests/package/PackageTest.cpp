#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "support/Process.h"
#include "support/TestServer.h"

// The Debian package that CTest builds before these tests (cpack -G DEB), checked with Debian's
// own tools and then unpacked into a scratch root and run from there.
namespace {

using testsupport::Finished;
using testsupport::runProgram;

const QString kPackage = QStringLiteral(ABANKING_TEST_PACKAGE_DIR
                                        "/abanking-update_" ABANKING_TEST_VERSION "_amd64.deb");
const QString kProgramFolder = QStringLiteral("usr/lib/abanking-update");
const QString kSettingsFolder = QStringLiteral("etc/abanking-update");

// Standard output of a tool that must succeed.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    const Finished finished = runProgram(program, arguments);
    EXPECT_TRUE(!finished.crashed && finished.status == 0)
        << program.toStdString() << ": " << testing::PrintToString(finished);
    return finished.out;
}

// The control fields of the package, by name.
QMap<QString, QString> controlFields() {
    QMap<QString, QString> fields;
    QString name;
    for (const QByteArray& line : outputOf("dpkg-deb", {"--field", kPackage}).split('\n')) {
        if (line.startsWith(' ')) {
            fields[name] += '\n' + QString::fromUtf8(line);
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            name = QString::fromUtf8(line.left(colon));
            fields[name] = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        }
    }
    return fields;
}

// Each entry of the package's file tree ("./usr/bin/abanking-update") with its mode, owner and,
// for a link, its target: "lrwxrwxrwx root/root -> ../lib/abanking-update/abanking-update".
QMap<QString, QString> contents() {
    QMap<QString, QString> entries;
    for (const QByteArray& line : outputOf("dpkg-deb", {"--contents", kPackage}).split('\n')) {
        const QStringList columns = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
        if (columns.size() < 6) continue;
        QString described = columns[0] + u' ' + columns[1];
        if (columns.size() == 8 && columns[6] == u"->") described += " -> " + columns[7];
        entries[columns[5]] = described;
    }
    return entries;
}

class PackageTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(kPackage).isFile()) << kPackage.toStdString() << " was not built";
    }

    // Unpacks the package into the scratch root.
    void unpack() {
        ASSERT_TRUE(root_.isValid());
        outputOf("dpkg-deb", {"--extract", kPackage, root_.path()});
    }
    QString inRoot(const QString& path) const { return QDir(root_.path()).filePath(path); }

    QTemporaryDir root_;
};

TEST_F(PackageTest, ControlNamesEveryDependency) {
    const QMap<QString, QString> fields = controlFields();
    EXPECT_EQ(fields["Package"], "abanking-update");
    EXPECT_EQ(fields["Version"], ABANKING_TEST_VERSION);
    EXPECT_EQ(fields["Architecture"], "amd64");
    // The package names of Depends, without versions.
    QStringList depends;
    for (const QString& dependency : fields["Depends"].split(u',', Qt::SkipEmptyParts))
        depends << dependency.trimmed().section(u' ', 0, 0);
    // Found in the program by dpkg-shlibdeps, and the fonts, translations and adduser that it
    // cannot find.
    for (const char* dependency :
         {"libc6", "libqt6widgets6", "libodbc2", "libmdb3", "adduser", "fonts-liberation",
          "fonts-arphic-uming", "qt6-translations-l10n"})
        EXPECT_TRUE(depends.contains(dependency))
            << dependency << " missing in " << depends.join(", ").toStdString();
    EXPECT_EQ(fields["Recommends"], "tdsodbc");
    EXPECT_GE(fields["Description"].count(u'\n'), 5) << "no long description";
}

TEST_F(PackageTest, HoldsEachFileWhereItBelongs) {
    const QMap<QString, QString> entries = contents();
    const std::pair<const char*, const char*> expected[] = {
        {"./usr/lib/abanking-update/abanking-update", "-rwxr-xr-x root/root"},
        {"./usr/bin/abanking-update",
         "lrwxrwxrwx root/root -> ../lib/abanking-update/abanking-update"},
        {"./usr/lib/abanking-update/DATA", "lrwxrwxrwx root/root -> /etc/abanking-update"},
        // Passwords: not readable by others; postinst gives the group.
        {"./etc/abanking-update/logins.ini", "-rw-r----- root/root"},
        {"./etc/abanking-update/Server.ini", "-rw-r----- root/root"},
        {"./usr/share/applications/abanking-update.desktop", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/scalable/apps/abanking-update.svg", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/16x16/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/48x48/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/256x256/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/abanking-update.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/copyright", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/changelog.gz", "-rw-r--r-- root/root"},
    };
    for (const auto& [path, description] : expected) EXPECT_EQ(entries.value(path), description);
    for (const QString& path : entries.keys()) {
        EXPECT_TRUE(path == u"./" || path.startsWith(u"./usr/") || path.startsWith(u"./etc/"))
            << path.toStdString();
    }
    // dpkg keeps an administrator's changes to these files across upgrades.
    EXPECT_EQ(outputOf("dpkg-deb", {"--info", kPackage, "conffiles"}),
              "/etc/abanking-update/Server.ini\n/etc/abanking-update/logins.ini\n");
}

TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning) {
    const Finished finished = runProgram("lintian", {"--fail-on", "error,warning", kPackage});
    EXPECT_FALSE(finished.crashed);
    EXPECT_EQ(finished.status, 0) << testing::PrintToString(finished);
    EXPECT_EQ(finished.out, "");
}

TEST_F(PackageTest, UnpackedFilesAreWhatDesktopsAndManExpect) {
    unpack();
    const QString desktopEntry = inRoot("usr/share/applications/abanking-update.desktop");
    const Finished validated = runProgram("desktop-file-validate", {desktopEntry});
    EXPECT_EQ(validated.status, 0) << testing::PrintToString(validated);
    EXPECT_EQ(validated.out + validated.err, "");
    QFile entry(desktopEntry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    for (const char* line :
         {"\nName=Bank Directory Update\n", "\nName[zh_TW]=更換全國金融機構資料表\n",
          "\nExec=abanking-update\n", "\nIcon=abanking-update\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;

    const Finished manual = runProgram(
        "man", {"--warnings", "--local-file", inRoot("usr/share/man/man1/abanking-update.1.gz")});
    EXPECT_EQ(manual.status, 0) << testing::PrintToString(manual);
    EXPECT_EQ(manual.err, "");
    for (const char* topic : {"--unattended", "EXIT STATUS", "ABANKING_LOCK_DIR",
                              "/etc/abanking-update/logins.ini", "SQL Server"})
        EXPECT_TRUE(manual.out.contains(topic)) << topic;

    // Stripped: no symbol table, no debugging sections.
    const QByteArray sections = outputOf(
        "readelf", {"--section-headers", "--wide", inRoot(kProgramFolder + "/abanking-update")});
    EXPECT_FALSE(sections.contains(".symtab"));
    EXPECT_FALSE(sections.contains(".debug_"));
}

class UnpackedProgramTest : public PackageTest {
  protected:
    void TearDown() override {
        testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
        testsupport::dropDatabase(kCompany);
    }

    // The program through its link in usr/bin, without a display and with a lock of its own.
    Finished runUnpacked(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("ABANKING_LOCK_DIR", lockDir_.path());
        return runProgram(inRoot("usr/bin/abanking-update"), arguments, environment);
    }

    const QString kCompany = QStringLiteral("QWKO50PKG01");
    QTemporaryDir lockDir_;
};

TEST_F(UnpackedProgramTest, AnswersAndRunsUnattendedWithTheSettingsOfItsEtcTree) {
    unpack();
    const Finished version = runUnpacked({"--version"});
    EXPECT_EQ(version.status, 0) << testing::PrintToString(version);
    EXPECT_EQ(version.out, "abanking-update " ABANKING_TEST_VERSION "\n");
    const Finished help = runUnpacked({"--help"});
    EXPECT_EQ(help.status, 0) << testing::PrintToString(help);
    EXPECT_TRUE(help.out.contains("--unattended"));

    // DATA names the installed /etc/abanking-update; here it names the unpacked one instead.
    const QString data = inRoot(kProgramFolder + "/DATA");
    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QFile::link(inRoot(kSettingsFolder), data));
    QFile serverIni(inRoot(kSettingsFolder + "/Server.ini"));
    ASSERT_TRUE(serverIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
    serverIni.write("ServerName=" + testsupport::serverHost().toLatin1() + "\r\n");
    serverIni.close();
    ASSERT_TRUE(QFile::copy(testsupport::testDataPath("ABANKING.mdb"),
                            inRoot(kProgramFolder + "/ABANKING.mdb")));
    testsupport::createCompanyDatabase(kCompany);
    testsupport::runSql("QWKEYDBKO50",
                        "DELETE FROM PCOMPANY; INSERT INTO PCOMPANY VALUES ('PKG01', 'T');");

    const Finished run = runUnpacked({"--unattended"});
    EXPECT_EQ(run.status, 0) << testing::PrintToString(run);
    EXPECT_EQ(run.out, "QWKO50PKG01 replaced 4000 rows\n");
    EXPECT_EQ(testsupport::abankingRows(kCompany).size(), 4000u);
}

}  // namespace
