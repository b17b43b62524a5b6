/*
 * Tests the run log: how one RunLogEntry becomes a single JSON line, how RunLog appends lines to a
 * file it creates with private permissions, and how it reports a file it cannot or will not write
 * through the callback it is given instead of throwing. It also tests how DescribeSourceFile
 * describes a file. Replaced supplies an entry with every field filled in, and LogLines reads a
 * written log back as one byte array per line.
 */
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "StateFolderFixture.h"
#include "common/QStringPrinting.h"
#include "history/RunLog.h"
#include "history/SourceDescription.h"
#include "history/StateFolder.h"
#include "support/TestServer.h"

namespace historytest {
namespace {

using bankdir::RunLog;
using bankdir::RunLogEntry;

// Every field is set, so the serialised line has no null. The row counts agree with one another:
// 17 before plus 3990 added minus 7 removed gives the 4000 after.
RunLogEntry Replaced(const QString& database) {
    RunLogEntry entry;
    // Eight hours ahead of UTC, with 7 ms, so the test shows that "time" keeps its own offset and
    // its milliseconds.
    entry.time = QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6, 7), Qt::OffsetFromUTC, 8 * 3600);
    entry.runId = "0f8e2b1c-1111-4222-8333-444455556666";
    // The same wall time as "time" but with no milliseconds. The expected line shows it converted
    // to UTC: 04:05:06 at +08:00 becomes 2026-12-12T20:05:06.000Z.
    entry.runStarted = QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6), Qt::OffsetFromUTC, 8 * 3600);
    entry.run = "unattended";
    entry.server = "SQLHOST01";
    entry.user = "operator";
    entry.source = bankdir::DescribeSourceDatabase("QWKO50S0001");
    entry.database = database;
    entry.rowsBefore = 17;
    entry.rowsAfter = 4000;
    entry.rowsAdded = 3990;
    entry.rowsRemoved = 7;
    entry.rowsChanged = 2;
    entry.outcome = "replaced";
    entry.verified = true;
    // The backup path ends in the database name, so two entries built from different databases can
    // be told apart.
    entry.backupFile = "/state/backups/20261213-040506/" + database + ".csv";
    return entry;
}

// A file that cannot be opened gives an empty list, so a missing log shows up as zero lines rather
// than as an error.
QList<QByteArray> LogLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // Each line ends with a newline, so split leaves one empty piece at the end; dropping it makes
    // the size equal the number of entries.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEST(RunLogLine, IsOneCompactJsonObjectWithNullForWhatIsAbsent) {
    // The keys come out in alphabetical order, as QJsonObject keeps them, and the line ends with a
    // single newline.
    EXPECT_EQ(bankdir::RunLogLine(Replaced("QWKO500001")),
              R"({"backup":"/state/backups/20261213-040506/QWKO500001.csv",)"
              R"("database":"QWKO500001","error":null,"outcome":"replaced",)"
              R"("restored_from":null,"rows_added":3990,"rows_after":4000,"rows_before":17,)"
              R"("rows_changed":2,"rows_removed":7,"run":"unattended",)"
              R"("run_id":"0f8e2b1c-1111-4222-8333-444455556666",)"
              R"("run_started":"2026-12-12T20:05:06.000Z","server":"SQLHOST01",)"
              R"("source":{"database":"QWKO50S0001"},"time":"2026-12-13T04:05:06.007+08:00",)"
              R"("user":"operator","verified":true})"
              "\n");
    // Only time, outcome and error are set. Every other field must come out as JSON null, except
    // verified, which defaults to false.
    RunLogEntry failed;
    failed.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    failed.outcome = "failed";
    // The embedded newline and quotes must survive the JSON round trip, so one entry stays on one
    // line of the log.
    failed.error = "line one\nline \"two\"";
    const QJsonObject line = QJsonDocument::fromJson(bankdir::RunLogLine(failed)).object();
    EXPECT_EQ(line["error"].toString(), "line one\nline \"two\"");
    EXPECT_TRUE(line["rows_before"].isNull());
    EXPECT_TRUE(line["backup"].isNull());
    EXPECT_TRUE(line["source"].isNull());
    EXPECT_TRUE(line["run_id"].isNull());
    EXPECT_TRUE(line["restored_from"].isNull());
    EXPECT_EQ(line["verified"], false);
    // A UTC time is written with a Z suffix and zero milliseconds, ".000", not left out.
    EXPECT_EQ(line["time"].toString(), "2026-01-02T03:04:05.000Z");
}

// Two separate RunLog objects append to the same path. The second must add a line and must not
// truncate what the first wrote.
TEST_F(StateFolderTest, EntriesAreAppendedToAPrivateLogFile) {
    // The file's folder does not exist yet, so the test also shows that append creates it.
    const QString path = home_.filePath("abanking-update/runs.log");
    QStringList failures;
    RunLog log(path, [&](const QString& text) { failures << text; });
    log.append(Replaced("QWKO500001"));
    RunLog(path, [&](const QString& text) { failures << text; }).append(Replaced("QWKO500002"));

    const QList<QByteArray> lines = LogLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object()["database"], "QWKO500001");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["database"], "QWKO500002");
    // The new file is 0600 and the folder made for it is 0700.
    EXPECT_EQ(PermissionBits(path), 0600u);
    EXPECT_EQ(PermissionBits(home_.filePath("abanking-update")), 0700u);
    EXPECT_TRUE(failures.isEmpty());
}

// The same RunLog appends twice but reports only one failure, and neither append throws.
TEST_F(StateFolderTest, ALogThatCannotBeWrittenIsReportedOnceAndNeverThrows) {
    // A folder where the log file should be.
    const QString path = home_.filePath("runs.log");
    // A folder takes the log file's place, so opening it for writing fails with the system's "Is a
    // directory" text.
    bankdir::MakePrivateFolder(path);
    QStringList failures;
    RunLog log(path, [&](const QString& text) { failures << text; });
    log.append(Replaced("QWKO500001"));
    log.append(Replaced("QWKO500002"));
    EXPECT_EQ(failures, QStringList{"Cannot write the run log " + path + ": Is a directory"});
}

// A run log that is a link, or a file another user could write, is never written: the log
// goes nowhere another user chose.
TEST_F(StateFolderTest, ALogThatIsALinkOrOthersCanWriteIsNotWritten) {
    // The link target lies outside the state folder. Its size staying 0 shows that nothing was
    // written through the link.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target");
    QFile(target).open(QIODevice::WriteOnly);
    const QString path = home_.filePath("abanking-update/runs.log");
    bankdir::MakePrivateFolder(home_.filePath("abanking-update"));
    // Each case prepares the log path in its own way and gives the exact refusal expected from the
    // callback.
    const struct {
        const char* name;
        std::function<void()> prepare;
        QString message;
    } cases[] = {
        {"a link", [&] { QFile::link(target, path); },
         path + ": is a symbolic link; refusing to use it."},
        {"writable by others",
         [&] {
             QFile(path).open(QIODevice::WriteOnly);
             // A new file starts as 0644 here, so adding the write bit for others gives the 0646
             // named in the expected message.
             QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOther);
         },
         path + ": other users may write to it (mode 0646); refusing to use it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so each case starts with no file at the path.
        QFile::remove(path);
        c.prepare();
        QStringList failures;
        RunLog(path, [&](const QString& text) { failures << text; }).append(Replaced("QWKO500001"));
        EXPECT_EQ(failures, QStringList{c.message});
        EXPECT_EQ(QFileInfo(target).size(), 0);
    }
    // The last case leaves a file with nothing in it, which shows that the refused append wrote no
    // line.
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(SourceDescription, AFileIsDescribedByPathSizeTimeAndDigest) {
    const QString path = testsupport::testDataPath("ABANKING_empty.mdb");
    // Uses a test data file with a known size and digest, so exact values can be compared.
    const QJsonObject source = bankdir::DescribeSourceFile(path);
    EXPECT_EQ(source["file"].toString(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(source["size"].toInteger(), 106496);
    EXPECT_EQ(source["sha256"].toString(),
              "3eeb88ce35a4ff4c3ba2756898557d402bcd9ebef717ef62989f806b8e274064");
    // The modification time is stored as ISO text with milliseconds, and must parse back to the
    // file's own timestamp.
    EXPECT_EQ(QDateTime::fromString(source["modified"].toString(), Qt::ISODateWithMs),
              QFileInfo(path).lastModified());

    // A file that does not exist still gives a description, with sha256 and size set to null
    // instead of an error.
    const QJsonObject missing = bankdir::DescribeSourceFile("/nonexistent/ABANKING.mdb");
    EXPECT_TRUE(missing["sha256"].isNull());
    EXPECT_TRUE(missing["size"].isNull());
}

}  // namespace
}  // namespace historytest
