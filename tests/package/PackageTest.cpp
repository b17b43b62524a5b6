/*
 * Checks the built Debian package from the outside and the inside: its control fields, its file
 * list with modes and owners, and lintian's verdict. After unpacking into each test's own
 * temporary folder, it also checks the desktop entry, the manual page, the stripped program, the
 * version strings and the installed documents. The helpers run Debian tools through runProgram and
 * parse their text output into maps keyed by field, path or heading. outputOf records a failure
 * without stopping the test, so a failing tool also shows up as empty parsed results. The
 * fixture's SetUp stops each test if the package file is absent, and unpack must run before any
 * inRoot path is read. Two more suites configure a test-free build with cmake and check that cpack
 * refuses each version override.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "PackageFile.h"
#include "support/Process.h"

// The Debian package that CTest builds before these tests (cpack -G DEB), checked with Debian's
// own tools and unpacked into a scratch folder.
namespace {

using packagetest::kPackage;
using testsupport::Finished;
using testsupport::runProgram;

// Relative to the unpacked root, with no leading slash, so that inRoot joins it under the scratch
// folder.
const QString kProgramFolder = QStringLiteral("usr/lib/abanking-update");

// Standard output of a tool that must succeed.
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    const Finished finished = runProgram(program, arguments);
    // EXPECT rather than ASSERT: the caller goes on with whatever was printed, and a crash or
    // non-zero status is reported with the whole Finished result.
    EXPECT_TRUE(!finished.crashed && finished.status == 0)
        << program.toStdString() << ": " << testing::PrintToString(finished);
    return finished.out;
}

// The control fields of the package, by name.
QMap<QString, QString> controlFields() {
    QMap<QString, QString> fields;
    QString name;
    // dpkg-deb --field prints "Name: value" lines, and each further line of a multi-line field
    // such as Description starts with a space.
    for (const QByteArray& line : outputOf("dpkg-deb", {"--field", kPackage}).split('\n')) {
        if (line.startsWith(' ')) {
            // The continuation is appended untrimmed after a newline, so every extra line adds one
            // '\n' to the field; the Description check counts these.
            fields[name] += '\n' + QString::fromUtf8(line);
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            name = QString::fromUtf8(line.left(colon));
            // "Package: abanking-update" gives the name "Package" and the value "abanking-update".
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
        // Each line is split on runs of spaces into mode, owner/group, size, date, time and path,
        // plus "->" and a target for a link: 6 columns, or 8 for a link.
        const QStringList columns = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
        // Skips the empty last line and anything that is not a full listing line.
        if (columns.size() < 6) continue;
        QString described = columns[0] + u' ' + columns[1];
        // Size, date and time are dropped so the expectations hold for any build. A link line
        // becomes "lrwxrwxrwx root/root -> ../lib/abanking-update/abanking-update" under the key
        // "./usr/bin/abanking-update".
        if (columns.size() == 8 && columns[6] == u"->") described += " -> " + columns[7];
        entries[columns[5]] = described;
    }
    return entries;
}

// Each test gets a fresh fixture, so root_ is a new temporary folder that is removed when the test
// ends.
class PackageTest : public testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp skips the test body, so no test runs its tools against a
        // missing file.
        ASSERT_TRUE(QFileInfo(kPackage).isFile()) << kPackage.toStdString() << " was not built";
    }

    // Unpacks the package into the scratch root.
    void unpack() {
        // An ASSERT inside a void helper only returns from unpack. The test goes on, and its later
        // reads of the unpacked files fail instead.
        ASSERT_TRUE(root_.isValid());
        // --extract unpacks only the file tree, not the control scripts, into the scratch root.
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
    // "libc6 (>= 2.34), libqt6widgets6 (>= 6.4)" becomes "libc6" and "libqt6widgets6": split on
    // commas, trimmed, and cut at the first space.
    for (const QString& dependency : fields["Depends"].split(u',', Qt::SkipEmptyParts))
        depends << dependency.trimmed().section(u' ', 0, 0);
    // Found in the program by dpkg-shlibdeps, and the fonts, translations and adduser that it
    // cannot find.
    for (const char* dependency :
         {"libc6", "libqt6widgets6", "libodbc2", "libmdb3", "adduser", "fonts-liberation",
          "fonts-arphic-uming", "qt6-translations-l10n"})
        EXPECT_TRUE(depends.contains(dependency))
            << dependency << " missing in " << depends.join(", ").toStdString();
    // An exact match, so any extra recommended package fails too.
    EXPECT_EQ(fields["Recommends"], "tdsodbc");
    // Five newlines means at least five continuation lines under the summary line.
    EXPECT_GE(fields["Description"].count(u'\n'), 5) << "no long description";
}

TEST_F(PackageTest, HoldsEachFileWhereItBelongs) {
    const QMap<QString, QString> entries = contents();
    // entries.value returns an empty string for a path that is not in the package, so a missing
    // file fails with an empty actual value.
    const std::pair<const char*, const char*> expected[] = {
        {"./usr/lib/abanking-update/abanking-update", "-rwxr-xr-x root/root"},
        {"./usr/bin/abanking-update",
         "lrwxrwxrwx root/root -> ../lib/abanking-update/abanking-update"},
        {"./usr/lib/abanking-update/DATA", "lrwxrwxrwx root/root -> /etc/abanking-update"},
        // The settings' defaults hold passwords: not readable by others. postinst copies them
        // to /etc/abanking-update for the program's group.
        {"./usr/share/abanking-update/logins.ini", "-rw-r----- root/root"},
        {"./usr/share/abanking-update/Server.ini", "-rw-r----- root/root"},
        {"./usr/share/applications/abanking-update.desktop", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/scalable/apps/abanking-update.svg", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/16x16/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/48x48/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/icons/hicolor/256x256/apps/abanking-update.png", "-rw-r--r-- root/root"},
        {"./usr/share/man/man1/abanking-update.1.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/README.md.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/operating.md.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/sql-server.md.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/development.md.gz", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/copyright", "-rw-r--r-- root/root"},
        {"./usr/share/doc/abanking-update/changelog.gz", "-rw-r--r-- root/root"},
    };
    for (const auto& [path, description] : expected) EXPECT_EQ(entries.value(path), description);
    // Apart from the "./" entry for the tree itself, everything lies under /usr; files under /etc
    // come only from the maintainer scripts.
    for (const QString& path : entries.keys())
        EXPECT_TRUE(path == u"./" || path.startsWith(u"./usr/")) << path.toStdString();
    // No conffiles: an upgrade would stop at dpkg's question about an edited one.
    EXPECT_FALSE(outputOf("dpkg-deb", {"--info", kPackage}).contains(" conffiles"));
}

TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning) {
    // --fail-on error,warning makes lintian exit non-zero on either kind; the empty-output check
    // also rejects lesser tags that it prints.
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
    // The validator prints nothing for a clean file, so any hint on either stream fails.
    EXPECT_EQ(validated.out + validated.err, "");
    QFile entry(desktopEntry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // Each expected line is wrapped in newlines so that it matches a whole line:
    // "\nExec=abanking-update\n" does not match "Exec=abanking-update %f".
    for (const char* line :
         {"\nName=Bank Directory Update\n", "\nName[zh_TW]=更換全國金融機構資料表\n",
          "\nExec=abanking-update\n", "\nIcon=abanking-update\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;

    // --warnings makes the formatter report markup problems on standard error, which must stay
    // empty.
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
    // readelf lists section names; a substring match on ".debug_" catches every debugging section
    // at once.
    EXPECT_FALSE(sections.contains(".symtab"));
    EXPECT_FALSE(sections.contains(".debug_"));
}

// The manual page as man shows it, each section's text under its heading ("SYNOPSIS"), without
// hyphenation and on lines long enough for any path.
QMap<QString, QString> manualSections(const QString& page) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A 250-column page keeps long paths from wrapping, so a path can be found on a single line.
    environment.insert("MANWIDTH", "250");
    const Finished manual = runProgram(
        "man", {"--no-hyphenation", "--no-justification", "--local-file", page}, environment);
    EXPECT_EQ(manual.status, 0) << testing::PrintToString(manual);
    QMap<QString, QString> sections;
    QString heading;
    for (const QString& line : QString::fromUtf8(manual.out).split(u'\n')) {
        // A line that starts with a non-space character is a heading such as "SYNOPSIS". Indented
        // and blank lines go, trimmed, under the last heading, and blank lines add a bare '\n'.
        if (!line.isEmpty() && !line.front().isSpace()) {
            heading = line.trimmed();
        } else {
            sections[heading] += line.trimmed() + u'\n';
        }
    }
    return sections;
}

TEST_F(PackageTest, ManualPageShowsEveryFormOfTheCommandAndTheInstalledDocuments) {
    unpack();
    const QMap<QString, QString> sections =
        manualSections(inRoot("usr/share/man/man1/abanking-update.1.gz"));
    const QString help =
        QString::fromUtf8(outputOf(inRoot(kProgramFolder + "/abanking-update"), {"--help"}));
    // Collects the long options that --help prints, such as "--unattended"; each one must appear
    // in the SYNOPSIS.
    const QRegularExpression longOption("--[a-z][a-z-]*");
    QStringList options;
    for (const QRegularExpressionMatch& option : longOption.globalMatch(help))
        options << option.captured();
    // Without a floor, help output with almost no options would pass the SYNOPSIS loop with
    // nothing checked.
    EXPECT_GE(options.size(), 7) << help.toStdString();
    for (const QString& option : options)
        EXPECT_TRUE(sections["SYNOPSIS"].contains(option))
            << option.toStdString() << " missing in\n"
            << sections["SYNOPSIS"].toStdString();

    // The documents it names are installed, the README among them.
    const QString readme = QStringLiteral("/usr/share/doc/abanking-update/README.md.gz");
    EXPECT_TRUE(sections["FILES"].contains(readme)) << sections["FILES"].toStdString();
    EXPECT_TRUE(sections["SEE ALSO"].contains(readme)) << sections["SEE ALSO"].toStdString();
    // A path ends at whitespace, a comma or a closing parenthesis, so
    // "(/usr/share/doc/abanking-update/README.md.gz)" yields the path without the ")".
    const QRegularExpression document("/usr/share/doc/abanking-update/[^\\s,)]*");
    for (const QString& section : sections) {
        for (const QRegularExpressionMatch& named : document.globalMatch(section)) {
            // mid(1) drops the leading slash, so the file is looked up in the unpacked tree rather
            // than on the running system.
            EXPECT_TRUE(QFileInfo(inRoot(named.captured().mid(1))).isFile())
                << named.captured().toStdString();
        }
    }
}

// The first line of a gzip-compressed file.
QString firstLineOf(const QString& compressed) {
    // Takes the text before the first newline; empty output gives an empty string.
    return QString::fromUtf8(outputOf("gzip", {"--decompress", "--stdout", compressed}))
        .section(u'\n', 0, 0);
}

TEST_F(PackageTest, ProgramPackageChangelogAndManualPageSayTheSameVersion) {
    unpack();
    const QString version = controlFields()["Version"];
    EXPECT_EQ(version, ABANKING_TEST_VERSION);
    // Runs the unpacked program itself and requires exactly "abanking-update <version>" and one
    // newline.
    EXPECT_EQ(
        QString::fromUtf8(outputOf(inRoot(kProgramFolder + "/abanking-update"), {"--version"})),
        "abanking-update " + version + "\n");
    // A Debian changelog opens with "package (version) distribution; urgency", so the newest entry
    // must carry the package's version.
    EXPECT_TRUE(firstLineOf(inRoot("usr/share/doc/abanking-update/changelog.gz"))
                    .startsWith("abanking-update (" + version + ") "));
    // The page's first line must hold the quoted "abanking-update <version>".
    EXPECT_TRUE(firstLineOf(inRoot("usr/share/man/man1/abanking-update.1.gz"))
                    .contains("\"abanking-update " + version + "\""));
}

// The installed documents speak to an installed program, and the README and the manual page say
// what removing and purging leave behind.
TEST_F(PackageTest, InstalledDocumentsSpeakToAnInstalledProgram) {
    unpack();
    // Decompresses the named document again on each call.
    const auto text = [this](const QString& document) {
        return QString::fromUtf8(outputOf(
            "gzip",
            {"--decompress", "--stdout", inRoot("usr/share/doc/abanking-update/" + document)}));
    };
    // These phrases only make sense in a source checkout, not under /usr/share/doc.
    for (const char* document : {"operating.md.gz", "sql-server.md.gz"})
        for (const char* sourceTreeOnly : {"this repository", "scripts/", "build/src"})
            EXPECT_FALSE(text(document).contains(sourceTreeOnly))
                << document << " says " << sourceTreeOnly;
    const QString readme = text("README.md.gz");
    EXPECT_FALSE(readme.contains("this repository"));
    EXPECT_TRUE(readme.contains("apt install ./build-package/package/abanking-update_*.deb"));
    // The manual page's source, its escapes for minus signs and tildes read as typed.
    const QString manualPage =
        QString::fromUtf8(outputOf("gzip", {"--decompress", "--stdout",
                                            inRoot("usr/share/man/man1/abanking-update.1.gz")}))
            .replace("\\-", "-")
            .replace("\\(ti", "~");
    // Both the README and the manual page must name every folder, file and command that removing
    // or purging leaves to the user.
    for (const QString& document : {readme, manualPage}) {
        for (const char* left : {"~/.local/state/abanking-update", "runs.log", "ABANKING.mdb",
                                 "/var/lib/abanking-update", "delgroup abanking-update",
                                 "rm -rf ~/.local/state/abanking-update"})
            EXPECT_TRUE(document.contains(left)) << left;
    }
}

// scripts/package.sh configures the build so: the program, its icons and documents, and the
// package, without a test or a benchmark to compile.
TEST(PackageBuild, WithoutTestsThereIsNoTestOrBenchmarkToBuild) {
    // A fresh configure in a temporary folder, like the one scripts/package.sh makes, independent
    // of the current build.
    QTemporaryDir build;
    const Finished configured = runProgram(
        "cmake", {"-S", ABANKING_TEST_SOURCE_DIR, "-B", build.path(), "-DBUILD_TESTING=OFF"});
    ASSERT_EQ(configured.status, 0) << testing::PrintToString(configured);
    const QString targets =
        QString::fromUtf8(outputOf("cmake", {"--build", build.path(), "--target", "help"}));
    // The "help" target prints "... name" lines; the trailing newline requires the exact target
    // name.
    for (const char* target : {"... abanking-update\n", "... package\n", "... application_icons\n",
                               "... compressed_docs\n"})
        EXPECT_TRUE(targets.contains(target)) << target;
    // Substring checks, so any target whose name holds one of these fails the test.
    for (const char* target : {"test_", "_bench", "bankdir_test_support"})
        EXPECT_FALSE(targets.contains(target)) << target << " in\n" << targets.toStdString();
}

// cpack's own version options would give the package a version that neither the program nor
// the changelog has: refused, and no package is made.
struct VersionOption {
    const char* name;
    QStringList arguments;
};

// gtest prints a parameter through this overload, so failure messages show the case name.
void PrintTo(const VersionOption& option, std::ostream* out) {
    *out << option.name;
}

class OtherPackageVersionTest : public testing::TestWithParam<VersionOption> {};

TEST_P(OtherPackageVersionTest, IsRefused) {
    QTemporaryDir output;
    // Runs cpack on the existing package configuration, writing into an empty temporary folder,
    // with the case's extra arguments.
    const Finished cpack = runProgram(
        ABANKING_TEST_CPACK,
        QStringList{"-G", "DEB", "--config", ABANKING_TEST_CPACK_CONFIG, "-B", output.path()} +
            GetParam().arguments);
    EXPECT_NE(cpack.status, 0) << testing::PrintToString(cpack);
    // The refusal must name packaging/changelog, the file that holds the version.
    EXPECT_TRUE((cpack.out + cpack.err).contains("packaging/changelog"))
        << testing::PrintToString(cpack);
    // No .deb may be left behind even though cpack failed.
    EXPECT_TRUE(QDir(output.path()).entryList({"*.deb"}).isEmpty());
}

const VersionOption kVersionOptions[] = {
    {"PackageVersionOption", {"-R", "9.9.9"}},
    {"PackageVersionVariable", {"-D", "CPACK_PACKAGE_VERSION=9.9.9"}},
    {"DebianVersionVariable", {"-D", "CPACK_DEBIAN_PACKAGE_VERSION=9.9.9"}},
};

// The name becomes the test's suffix, as in
// Options/OtherPackageVersionTest.IsRefused/PackageVersionOption.
INSTANTIATE_TEST_SUITE_P(Options, OtherPackageVersionTest, testing::ValuesIn(kVersionOptions),
                         [](const testing::TestParamInfo<VersionOption>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
