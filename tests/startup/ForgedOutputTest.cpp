#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "BuiltProgramFixture.h"
#include "support/TestServer.h"

// Whoever can write a company key or name a folder cannot make the program print a line of
// their own, nor send the terminal a control sequence: such characters are printed escaped.
namespace {

using startuptest::BuiltProgramTest;
using testsupport::Finished;

// A byte that would reach the terminal as a control character other than the line ends that
// the program writes itself (C1 controls are two bytes in UTF-8 and show up as \u{..} escapes).
bool HoldsControlBytes(const QByteArray& output) {
    return std::any_of(output.begin(), output.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\n') || byte == 0x7f;
    });
}

class ForgedOutputTest : public BuiltProgramTest {
  protected:
    void TearDown() override {
        BuiltProgramTest::TearDown();
        testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
    }
};

TEST_F(ForgedOutputTest, CompanyKeysCannotForgeResultLinesOrReachTheTerminal) {
    testsupport::runSql("QWKEYDBKO50",
                        "DELETE FROM PCOMPANY; INSERT INTO PCOMPANY (cp_keyid, cp_kind) VALUES "
                        "(E'\\nQWKO509 replaced 1\\n', 'T'), (E'\\x1b[31mRED\\x1b[0m', 'T'), "
                        "(E'\\nQWKO509 replaced 1\\n', 'X'), (E'\\u202eRTL\\r', 'T');");
    ASSERT_TRUE(QFile::copy(testsupport::testDataPath("ABANKING.mdb"),
                            QDir(programFolder()).filePath("ABANKING.mdb")));

    for (const QString& option : {QStringLiteral("--dry-run"), QStringLiteral("--unattended")}) {
        const Finished finished = run({option});
        const QStringList lines = QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 4) << testing::PrintToString(finished);
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith("QWKO509")) << testing::PrintToString(finished);
        EXPECT_FALSE(HoldsControlBytes(finished.out)) << testing::PrintToString(finished);
        EXPECT_FALSE(HoldsControlBytes(finished.err)) << testing::PrintToString(finished);
        EXPECT_FALSE(finished.out.contains("\u202e")) << testing::PrintToString(finished);
        for (const char* shown :
             {"QWKO50\\u{a}QWKO509 replaced 1\\u{a} ", "QWKO50\\u{1b}[31mRED\\u{1b}[0m ",
              "kind \"X\", key \"\\u{a}QWKO509 replaced 1\\u{a}\" skipped",
              "QWKO50\\u{202e}RTL\\u{d} "})
            EXPECT_EQ(
                std::count_if(lines.begin(), lines.end(),
                              [shown](const QString& line) { return line.startsWith(shown); }),
                1)
                << shown << "\n"
                << testing::PrintToString(finished);
    }
}

// A run folder is listed by its name, which anyone who can write the backups folder chooses.
TEST_F(ForgedOutputTest, RunFolderNamesCannotForgeRunLinesOrCommands) {
    const QDir backups(QDir(stateDir_.path()).filePath("abanking-update/backups"));
    // Named as an earlier version named its run folders, but for the line break that ends it.
    const QString earlier = "20261213-040506\n";
    const QString forged = "20261213-040507\n2026-12-14 05:00:00  unattended  ABANKING.mdb";
    const QString pasted = "20261213-040508; touch PWNED #";
    for (const QString& name : {earlier, forged, pasted}) {
        ASSERT_TRUE(backups.mkpath(name));
        QFile backup(QDir(backups.filePath(name)).filePath("QWKO500001.csv"));
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    }
    QFile manifest(QDir(backups.filePath(forged)).filePath("manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"program":"abanking-update","run_id":"r1",)"
                   R"("run_started":"2026-12-13T04:05:07.000Z","run":"unattended\u001b[2J",)"
                   R"("source":{"run_folder":"/x/y\u2028z"}})");
    manifest.close();
    QFile pastedManifest(QDir(backups.filePath(pasted)).filePath("manifest.json"));
    ASSERT_TRUE(pastedManifest.open(QIODevice::WriteOnly));
    pastedManifest.write(R"({"program":"abanking-update","run_id":"r2",)"
                         R"("run_started":"2026-12-13T04:05:08.000Z","run":"unattended"})");
    pastedManifest.close();

    QProcessEnvironment environment = this->environment();
    environment.insert("QT_QPA_PLATFORM", "");
    const Finished finished = run({"--list-runs"}, environment);
    EXPECT_EQ(finished.status, 0) << testing::PrintToString(finished);
    const QStringList lines = QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << testing::PrintToString(finished);
    EXPECT_FALSE(HoldsControlBytes(finished.out)) << testing::PrintToString(finished);
    EXPECT_FALSE(finished.out.contains("\u2028")) << testing::PrintToString(finished);
    const auto listed = [&lines](const QString& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&part](const QString& line) { return line.contains(part); });
    };
    // The program names its run folders plainly; any other name gets no command to paste.
    EXPECT_EQ(listed("--restore"), 0) << testing::PrintToString(finished);
    EXPECT_EQ(listed(R"(the folder name "20261213-040508; touch PWNED #" is not a plain name)"), 1)
        << testing::PrintToString(finished);
    EXPECT_EQ(listed(R"(the folder name "20261213-040506\u{a}" is not a plain name)"), 1)
        << testing::PrintToString(finished);
    EXPECT_EQ(listed(R"(the folder name "20261213-040507\u{a}2026-12-14 05:00:00  )"
                     R"(unattended  ABANKING.mdb" is not a plain name)"),
              1)
        << testing::PrintToString(finished);
    EXPECT_EQ(listed(R"("unattended\u{1b}[2J"  "backups of y\u{2028}z"  1 backup)"), 1)
        << testing::PrintToString(finished);
}

}  // namespace
