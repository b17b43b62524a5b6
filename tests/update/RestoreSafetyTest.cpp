// What a restore refuses: damaged backups, folders and files others could have written or swapped,
// backups of databases that are not companies, and names that are not run folders.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "UpdateFixture.h"
#include "common/QStringPrinting.h"
#include "history/BackupRuns.h"
#include "history/RunList.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

using testsupport::abankingRows;

// A run's backups of companies; each test gets the run folder of one update run.
class RestoreSafetyTest : public UpdateTest {
  protected:
    // Replaces databases' directories (each holding OldRows() first) from a five-row source and
    // returns the run folder holding their backups.
    QString BackedUpRun(const QStringList& databases) {
        useSourceFile("ABANKING_numeric.mdb");
        std::vector<std::pair<QString, QString>> companies;
        for (const QString& database : databases) {
            makeCompany(database, OldRows());
            companies.emplace_back("T", database.mid(6));
        }
        setCompanies(companies);
        EXPECT_TRUE(run({.unattended = true}).completed);
        const QString backups = QDir(stateFolder()).filePath("backups");
        return QDir(backups).filePath(Entries(backups).value(0));
    }

    // A copy of runFolder, private like a run folder, under a folder of the test.
    QString CopyOfRun(const QString& runFolder, const QString& name) {
        const QString copy = QDir(copies_.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& entry : Entries(runFolder))
            EXPECT_TRUE(QFile::copy(runFolder + "/" + entry, copy + "/" + entry));
        return copy;
    }

    QTemporaryDir copies_;
};

// Splits a backup into its lines, each with its line end.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) line += '\n';
    return lines;
}

// A damaged file changes nothing: not a row cut off, deleted or repeated, not a value cut short.
TEST_F(RestoreSafetyTest, ADamagedBackupChangesNothing) {
    const QString runFolder = BackedUpRun({"QWKO50B0004"});
    const QString file = runFolder + "/QWKO50B0004.csv";
    const QList<QByteArray> lines = Lines(ReadFile(file));
    ASSERT_GE(lines.size(), 3);
    QByteArray withNul = lines.join();
    withNul.replace("Old One", QByteArray("Old\0One", 7));
    const struct {
        const char* name;
        QByteArray text;
        const char* message;
    } cases[] = {
        {"cut after the first row", lines[0] + lines[1], "has no check line"},
        {"header only", lines[0], "has no check line"},
        {"a row deleted", lines[0] + lines.mid(2).join(), "does not match its check line"},
        {"a row repeated", lines[0] + lines[1] + lines.mid(1).join(),
         "does not match its check line"},
        {"a NUL byte inside a value", withNul, "holds a NUL byte"},
    };
    const auto current = abankingRows("QWKO50B0004");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        QString printed;
        EXPECT_EQ(Restore(runFolder, std::nullopt, &printed), 1);
        EXPECT_TRUE(printed.startsWith("QWKO50B0004 failed: The backup file " + file))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(c.message)) << printed.toStdString();
        EXPECT_EQ(abankingRows("QWKO50B0004"), current);
    }
}

// A backup of an earlier version has no check line: it is restored only with --force, and the
// message says why. --force is for folders without a manifest, as earlier versions left them:
// in a folder of this version a file without its check line was cut short, and is refused. It
// never takes a file that does not match its check line, nor one cut after its header.
TEST_F(RestoreSafetyTest, AnEarlierVersionsBackupIsRestoredOnlyWhenForced) {
    const QString runFolder = BackedUpRun({"QWKO50B0013"});
    const QString file = runFolder + "/QWKO50B0013.csv";
    const QList<QByteArray> lines = Lines(ReadFile(file));
    const QByteArray earlier = lines.mid(0, lines.size() - 1).join();
    const auto current = abankingRows("QWKO50B0013");

    WriteFile(file, earlier);
    QString printed;
    EXPECT_EQ(Restore(runFolder, std::nullopt, &printed), 1);
    EXPECT_TRUE(printed.contains("has no check line")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("an earlier version of the program wrote it"));
    EXPECT_TRUE(printed.contains("--force"));
    EXPECT_EQ(abankingRows("QWKO50B0013"), current);

    const struct {
        const char* name;
        QByteArray text;
    } cutShort[] = {{"cut after the first row", lines[0] + lines[1]}, {"header only", lines[0]}};
    for (const auto& c : cutShort) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.text);
        boxes_.shown.clear();
        EXPECT_EQ(Restore(runFolder, std::nullopt, &printed, true), 1);
        EXPECT_TRUE(printed.contains("has no check line")) << printed.toStdString();
        EXPECT_EQ(boxes_.texts(),
                  QStringList{"--force is not used: the run folder " + runFolder +
                              " holds manifest.json, so this version wrote its backups, and each "
                              "must match its check line."});
        EXPECT_EQ(abankingRows("QWKO50B0013"), current);
    }

    ASSERT_TRUE(QFile::remove(runFolder + "/manifest.json"));
    WriteFile(file, lines[0]);
    EXPECT_EQ(Restore(runFolder, std::nullopt, &printed, true), 1);
    EXPECT_TRUE(printed.contains("has no check line and no row")) << printed.toStdString();
    EXPECT_EQ(abankingRows("QWKO50B0013"), current);

    WriteFile(file, earlier);
    EXPECT_EQ(Restore(runFolder, std::nullopt, &printed, true), 0) << printed.toStdString();
    EXPECT_EQ(abankingRows("QWKO50B0013"), OldRows());

    WriteFile(file, lines[0] + lines.mid(2).join());
    EXPECT_EQ(Restore(runFolder, std::nullopt, &printed, true), 1);
    EXPECT_TRUE(printed.contains("does not match its check line")) << printed.toStdString();
    EXPECT_EQ(abankingRows("QWKO50B0013"), OldRows());
}

// A name without a slash is a run of the state folder, never a folder of the current one; "." is
// no run at all.
TEST_F(RestoreSafetyTest, ARunNameIsLookedUpInTheStateFolderOnly) {
    const QString runFolder = BackedUpRun({"QWKO50B0005"});
    const QString planted = CopyOfRun(runFolder, "20261213-040506");
    for (const QString& entry : Entries(runFolder))
        QFile::copy(runFolder + "/" + entry, copies_.filePath(entry));
    const auto current = abankingRows("QWKO50B0005");
    const QString earlier = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(copies_.path()));
    QString printed;
    const int byName = Restore("20261213-040506", std::nullopt, &printed);
    const int byDot = Restore(".", std::nullopt, &printed);
    QDir::setCurrent(earlier);

    EXPECT_EQ(byName, 2);
    EXPECT_EQ(byDot, 2);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(abankingRows("QWKO50B0005"), current);
    const QString backups = QDir(stateFolder()).filePath("backups");
    EXPECT_EQ(boxes_.texts().filter("There is no backup run folder").size(), 2)
        << boxes_.texts().join('\n').toStdString();
    EXPECT_TRUE(
        boxes_.texts().contains("There is no backup run folder " + backups + "/20261213-040506."))
        << boxes_.texts().join('\n').toStdString();
}

// A run folder or a backup file that another user owns, could write or could have swapped for
// a link is refused, naming it and why, before any company changes.
TEST_F(RestoreSafetyTest, ARunFolderOthersCouldHaveChangedIsRefused) {
    const QString runFolder = BackedUpRun({"QWKO50B0006", "QWKO50B0007"});
    const QString noOtherUser = WhyNoOtherUser();
    const struct {
        const char* name;
        std::function<QString(const QString& folder)> spoil;  // returns the path to be named
        const char* why;
        bool needsOtherUser = false;
    } cases[] = {
        {"folder of another user",
         [](const QString& folder) {
             GiveToAnotherUser(folder);
             return folder;
         },
         "belongs to the user nobody", true},
        {"folder writable by its group",
         [](const QString& folder) {
             ::chmod(QFile::encodeName(folder).constData(), 0770);
             return folder;
         },
         "other users may write to it"},
        {"folder writable by anyone",
         [](const QString& folder) {
             ::chmod(QFile::encodeName(folder).constData(), 0757);
             return folder;
         },
         "other users may write to it"},
        {"folder is a link",
         [](const QString& folder) {
             const QString real = folder + "-real";
             QFile::rename(folder, real);
             QFile::link(real, folder);
             return folder;
         },
         "is a symbolic link"},
        {"file of another user",
         [](const QString& folder) {
             GiveToAnotherUser(folder + "/QWKO50B0007.csv");
             return folder + "/QWKO50B0007.csv";
         },
         "belongs to the user nobody", true},
        {"file writable by anyone",
         [](const QString& folder) {
             ::chmod(QFile::encodeName(folder + "/QWKO50B0007.csv").constData(), 0646);
             return folder + "/QWKO50B0007.csv";
         },
         "other users may write to it"},
        {"file is a link",
         [](const QString& folder) {
             const QString file = folder + "/QWKO50B0007.csv";
             QFile::rename(file, folder + "/elsewhere");
             QFile::link(folder + "/elsewhere", file);
             return file;
         },
         "is a symbolic link"},
    };
    const auto current6 = abankingRows("QWKO50B0006");
    const auto current7 = abankingRows("QWKO50B0007");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherUser && !noOtherUser.isEmpty()) continue;
        const QString folder = CopyOfRun(runFolder, QStringLiteral("run%1").arg(++number));
        const QString named = c.spoil(folder);
        boxes_.shown.clear();
        QString printed;
        EXPECT_EQ(Restore(folder, std::nullopt, &printed), 2);
        EXPECT_EQ(printed, "");
        ASSERT_EQ(boxes_.texts().size(), 1);
        EXPECT_TRUE(boxes_.texts()[0].contains(named + ":")) << boxes_.texts()[0].toStdString();
        EXPECT_TRUE(boxes_.texts()[0].contains(c.why)) << boxes_.texts()[0].toStdString();
        EXPECT_EQ(abankingRows("QWKO50B0006"), current6);
        EXPECT_EQ(abankingRows("QWKO50B0007"), current7);
    }
    if (!noOtherUser.isEmpty())
        GTEST_SKIP() << "the cases of another user's folder and file: "
                     << noOtherUser.toStdString();
}

// A backup's file name chooses its database only among the companies of PCOMPANY; --company
// names a database in any letter case, as SQL Server does.
TEST_F(RestoreSafetyTest, OnlyDatabasesOfTheCompanyListAreRestored) {
    const QString runFolder = BackedUpRun({"QWKO50B0008"});
    makeCompany("QWKO50B0009", {{"9990009", "another database", "", "", ""}});
    const QString folder = CopyOfRun(runFolder, "foreign");
    ASSERT_TRUE(QFile::copy(folder + "/QWKO50B0008.csv", folder + "/QWKO50B0009.csv"));
    const auto other = abankingRows("QWKO50B0009");

    QString printed;
    EXPECT_EQ(Restore(folder, std::nullopt, &printed), 1);
    EXPECT_TRUE(
        printed.contains("QWKO50B0009 failed: The database QWKO50B0009 is not a company "
                         "of the company list"))
        << printed.toStdString();
    EXPECT_TRUE(printed.startsWith("QWKO50B0008 restored 2 rows")) << printed.toStdString();
    EXPECT_EQ(abankingRows("QWKO50B0009"), other);

    testsupport::runSql("QWKO50B0008", "DELETE FROM dbo.abanking;");
    EXPECT_EQ(Restore(runFolder, QString("qwko50b0008"), &printed), 0);
    EXPECT_EQ(printed, "QWKO50B0008 restored 2 rows, replacing 0 rows\n");
    EXPECT_EQ(abankingRows("QWKO50B0008"), OldRows());
}

// Two backups of one database, their names differing in letter case only: a whole-run restore
// refuses the folder, as a restore of that company does, before anything changes.
TEST_F(RestoreSafetyTest, TwoBackupsOfOneDatabaseAreRefused) {
    const QString runFolder = BackedUpRun({"QWKO50B0014", "QWKO50B0015"});
    const QString folder = CopyOfRun(runFolder, "twice");
    WriteFile(folder + "/qwko50b0014.csv", ReadFile(folder + "/QWKO50B0015.csv"));
    const auto current14 = abankingRows("QWKO50B0014");
    const auto current15 = abankingRows("QWKO50B0015");
    for (const std::optional<QString>& company : {std::optional<QString>(), {"QWKO50B0014"}}) {
        SCOPED_TRACE(company.value_or("every company").toStdString());
        boxes_.shown.clear();
        QString printed;
        EXPECT_EQ(Restore(folder, company, &printed), 2);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(boxes_.texts(),
                  QStringList{"The run folder " + folder + " holds more than one backup of " +
                              "QWKO50B0014 (QWKO50B0014.csv, qwko50b0014.csv); nothing was "
                              "changed."});
        EXPECT_EQ(abankingRows("QWKO50B0014"), current14);
        EXPECT_EQ(abankingRows("QWKO50B0015"), current15);
    }
}

// Each backup's check line names its run and database: a backup renamed as another company's,
// put into another run's folder or into a folder without a manifest is refused and changes
// nothing, with --force too; a copy of its whole run folder restores.
TEST_F(RestoreSafetyTest, ABackupRestoresOnlyFromItsRunAndAsItsDatabase) {
    const QString runFolder = BackedUpRun({"QWKO50B0016", "QWKO50B0017"});
    const QString backups = QDir(stateFolder()).filePath("backups");
    const struct {
        const char* name;
        std::function<QString()> folder;  // makes the folder to restore from
        const char* database;
        const char* refused;  // in the company's failure line; nullptr: restored
    } cases[] = {
        {"renamed as another company's",
         [&] {
             const QString folder = CopyOfRun(runFolder, "renamed");
             QFile::remove(folder + "/QWKO50B0017.csv");
             EXPECT_TRUE(QFile::copy(folder + "/QWKO50B0016.csv", folder + "/QWKO50B0017.csv"));
             return folder;
         },
         "QWKO50B0017", "is not the backup of \"QWKO50B0017\""},
        {"put into another run's folder",
         [&] {
             const QString folder = bankdir::MakeRunBackupFolder(
                 backups, bankdir::NewRun("unattended", "SQLHOST01", "operator"));
             EXPECT_TRUE(QFile::copy(runFolder + "/QWKO50B0016.csv", folder + "/QWKO50B0016.csv"));
             return folder;
         },
         "QWKO50B0016", "was written by the run"},
        {"in a folder without a manifest",
         [&] {
             const QString folder = CopyOfRun(runFolder, "no manifest");
             QFile::remove(folder + "/manifest.json");
             return folder;
         },
         "QWKO50B0016", "(the folder holds no manifest)"},
        {"a copy of its whole run folder", [&] { return CopyOfRun(runFolder, "whole"); },
         "QWKO50B0016", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.folder();
        testsupport::runSql(c.database, "DELETE FROM dbo.abanking;");
        for (const bool force : {false, true}) {
            QString printed;
            const int status = Restore(folder, QString(c.database), &printed, force);
            if (c.refused == nullptr) {
                EXPECT_EQ(status, 0) << printed.toStdString();
                EXPECT_EQ(abankingRows(c.database), OldRows());
                break;
            }
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(printed.contains(QString::fromUtf8(c.refused))) << printed.toStdString();
            EXPECT_TRUE(abankingRows(c.database).empty());
        }
    }
}

// Nothing to restore: status 2 and one message naming what is missing once.
TEST_F(RestoreSafetyTest, NothingToRestoreIsNamedOnceWithStatus2) {
    const QString runFolder = BackedUpRun({"QWKO50B0010"});
    const QString backups = QDir(stateFolder()).filePath("backups");
    const struct {
        const char* name;
        QString folder;
        std::optional<QString> company;
        QString message;
    } cases[] = {
        {"no run of that name", "19990101-000000", std::nullopt,
         "There is no backup run folder " + backups + "/19990101-000000."},
        {"no folder at that path", "/nonexistent/19990101-000000", std::nullopt,
         "There is no backup run folder /nonexistent/19990101-000000."},
        {"the backups folder itself", ".", std::nullopt,
         "There is no backup run folder named \".\"; give the name of a run (like "
         "20261213-040506) or a path."},
        {"no backup of that company", runFolder, QString("QWKO50B0099"),
         "There is no backup of QWKO50B0099 in the run folder " + runFolder + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.shown.clear();
        QString printed;
        EXPECT_EQ(Restore(c.folder, c.company, &printed), 2);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(boxes_.texts(), QStringList{c.message});
    }
}

// Every line of the run log names its run; a restore's line names the file it restored and the
// backup it made of the rows it replaced.
TEST_F(RestoreSafetyTest, EveryLogLineNamesItsRunAndARestoreNamesBothFiles) {
    const QString runFolder = BackedUpRun({"QWKO50B0011", "QWKO50B0012"});
    QString printed;
    ASSERT_EQ(Restore(runFolder, std::nullopt, &printed), 0) << printed.toStdString();

    const std::vector<QJsonObject> log = LogLines(stateFolder());
    ASSERT_EQ(log.size(), 4u);
    const QString updateRun = log[0]["run_id"].toString();
    const QString restoreRun = log[2]["run_id"].toString();
    EXPECT_FALSE(updateRun.isEmpty());
    EXPECT_FALSE(restoreRun.isEmpty());
    EXPECT_NE(updateRun, restoreRun);
    EXPECT_EQ(log[1]["run_id"].toString(), updateRun);
    EXPECT_EQ(log[3]["run_id"].toString(), restoreRun);
    EXPECT_EQ(log[0]["run_started"], log[1]["run_started"]);

    const QJsonObject restored = log[2];
    EXPECT_EQ(restored["outcome"], "restored");
    EXPECT_EQ(restored["restored_from"], runFolder + "/QWKO50B0011.csv");
    const QString safety = restored["backup"].toString();
    EXPECT_NE(QFileInfo(safety).path(), runFolder);
    EXPECT_TRUE(safety.endsWith("/QWKO50B0011.csv")) << safety.toStdString();
    EXPECT_TRUE(QFileInfo(safety).isFile());

    // --list-runs shows both runs, the restore first, each with the command that restores it.
    const QStringList listed = bankdir::RunListText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 2) << listed.join('\n').toStdString();
    EXPECT_TRUE(
        listed[0].contains("  restore  backups of " + QFileInfo(runFolder).fileName() +
                           "  2 companies: 2 restored  restore: abanking-update --restore " +
                           QFileInfo(safety).dir().dirName()))
        << listed[0].toStdString();
    EXPECT_TRUE(
        listed[1].contains("  unattended  ABANKING.mdb sha256:") &&
        listed[1].endsWith("  2 companies: 2 replaced  restore: abanking-update --restore " +
                           QFileInfo(runFolder).fileName()))
        << listed[1].toStdString();
}

}  // namespace
}  // namespace updatetest
