// A company database listed more than once in PCOMPANY: its backup is the one taken before its
// first replacement, and nothing in the run overwrites it.
#include <QDir>
#include <QTextStream>

#include "UpdateFixture.h"
#include "support/TestServer.h"
#include "update/UnattendedRun.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::abankingRows;

struct RunKind {
    const char* name;
    bankdir::RunOptions options;
};

class RepeatedListingTest : public UpdateTest, public testing::WithParamInterface<RunKind> {};

// The same database under keys and kinds that differ in blanks and letter case: the later
// listings are told apart and left alone, so a restore of the run brings back what it found.
TEST_P(RepeatedListingTest, ALaterListingIsSkippedAndTheFirstBackupIsKept) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50L0001", OldRows());
    makeCompany("QWKO50L0002", OldRows());
    setCompanies({{"T", "L0001"}, {"t", " L0001 "}, {"T", "L0002"}, {" T", "l0001"}});

    const bankdir::RunSummary summary = run(GetParam().options);

    ASSERT_TRUE(summary.completed);
    const QString printed = PrintedLines(summary);
    EXPECT_EQ(printed,
              "QWKO50L0001 replaced 5 rows\n"
              "QWKO50L0001 skipped: listed again in PCOMPANY (key \" L0001 \", kind \"t\")\n"
              "QWKO50L0002 replaced 5 rows\n"
              "QWKO50l0001 skipped: listed again in PCOMPANY (key \"l0001\", kind \" T\")\n");
    EXPECT_EQ(bankdir::RunExitStatus(summary), 0);
    EXPECT_TRUE(boxes_.texts().filter("Del_TempFile").isEmpty())
        << boxes_.texts().join('\n').toStdString();

    const QString backups = QDir(stateFolder()).filePath("backups");
    const QString runFolder = QDir(backups).filePath(Entries(backups).value(0));
    EXPECT_EQ(Entries(runFolder),
              QStringList({"QWKO50L0001.csv", "QWKO50L0002.csv", "manifest.json"}));
    QString restored;
    EXPECT_EQ(Restore(runFolder, std::nullopt, &restored), 0) << restored.toStdString();
    EXPECT_EQ(abankingRows("QWKO50L0001"), OldRows());
    EXPECT_EQ(abankingRows("QWKO50L0002"), OldRows());
}

INSTANTIATE_TEST_SUITE_P(Runs, RepeatedListingTest,
                         testing::Values(RunKind{"window", {}},
                                         RunKind{"unattended", {.unattended = true}},
                                         RunKind{"fourJobs", {.unattended = true, .jobs = 4}}),
                         [](const testing::TestParamInfo<RunKind>& kind) {
                             return std::string(kind.param.name);
                         });

}  // namespace
}  // namespace updatetest
