#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "BuiltProgramFixture.h"
#include "support/TestServer.h"

// A run without a person prints one result line per company on standard output and its
// messages on standard error: a company's failure is told once, in its result line.
namespace {

using startuptest::BuiltProgramTest;
using testsupport::Finished;

const QString kPresent = QStringLiteral("QWKO50OUT01");  // a company database that exists
const QString kAbsent = QStringLiteral("QWKO50OUT02");   // one that does not

struct OutputCase {
    const char* name;
    QStringList arguments;  // "RUN" stands for a run folder of backups, one of them cut short
    const char* source;     // the fixture put beside the program as ABANKING.mdb
    QStringList lines;      // how each line of standard output starts
    QStringList failures;   // texts that tell a failure: on standard output, never on error
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class UnattendedOutputTest : public BuiltProgramTest,
                             public testing::WithParamInterface<OutputCase> {
  protected:
    void SetUp() override {
        BuiltProgramTest::SetUp();
        testsupport::createCompanyDatabase(kPresent);
        testsupport::dropDatabase(kAbsent);
        testsupport::runSql("QWKEYDBKO50",
                            "DELETE FROM PCOMPANY; INSERT INTO PCOMPANY VALUES ('OUT01', 'T'), "
                            "('OUT02', 'T');");
    }
    void TearDown() override {
        BuiltProgramTest::TearDown();
        testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
        testsupport::dropDatabase(kPresent);
    }

    // A run folder: the present company's backup is cut short in the middle of a row; the
    // absent one's is whole.
    QString writeRunFolder() {
        const QDir run(runFolder_.path());
        QFile damaged(run.filePath(kPresent + ".csv"));
        EXPECT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(
            "\"ba_no\",\"ba_name\",\"at_ename\",\"at_dcr\",\"at_doc\"\r\n\"0040037\",\"x");
        QFile whole(run.filePath(kAbsent + ".csv"));
        EXPECT_TRUE(whole.open(QIODevice::WriteOnly));
        whole.write("\"ba_no\",\"ba_name\",\"at_ename\",\"at_dcr\",\"at_doc\"\r\n");
        return run.path();
    }

    QTemporaryDir runFolder_;
};

TEST_P(UnattendedOutputTest, FailuresAreToldOnceInTheirResultLines) {
    const OutputCase& c = GetParam();
    ASSERT_TRUE(QFile::copy(testsupport::testDataPath(c.source),
                            QDir(programFolder()).filePath("ABANKING.mdb")));
    QStringList arguments = c.arguments;
    arguments.replaceInStrings("RUN", writeRunFolder());

    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 1) << testing::PrintToString(finished);
    // Each company's line is printed as it ends: with several jobs, in any order.
    const QStringList lines = QString::fromUtf8(finished.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.lines.size()) << testing::PrintToString(finished);
    for (const QString& start : c.lines) {
        const auto starting = [&start](const QString& line) { return line.startsWith(start); };
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), starting), 1)
            << start.toStdString() << "\n"
            << testing::PrintToString(finished);
    }
    for (const QString& failure : c.failures) {
        EXPECT_TRUE(finished.out.contains(failure.toUtf8())) << failure.toStdString() << "\n"
                                                             << testing::PrintToString(finished);
        EXPECT_FALSE(finished.err.contains(failure.toUtf8())) << failure.toStdString() << "\n"
                                                              << finished.err.toStdString();
    }
    EXPECT_FALSE(finished.err.contains("Del_TempFile")) << finished.err.toStdString();
}

const OutputCase kOutputCases[] = {
    {"UnattendedRun",
     {"--unattended"},
     "ABANKING.mdb",
     {"QWKO50OUT01 replaced 4000 rows", "QWKO50OUT02 failed: "},
     {"no such database"}},
    {"DryRun",
     {"--dry-run"},
     "ABANKING.mdb",
     {"QWKO50OUT01 would replace 0 rows with 4000 rows", "QWKO50OUT02 would fail: "},
     {"no such database"}},
    {"SeveralJobs",
     {"--unattended", "--jobs", "2"},
     "ABANKING.mdb",
     {"QWKO50OUT01 replaced 4000 rows", "QWKO50OUT02 failed: "},
     {"no such database"}},
    {"DryRunOfSeveralJobs",
     {"--dry-run", "--jobs", "2"},
     "ABANKING.mdb",
     {"QWKO50OUT01 would replace 0 rows with 4000 rows", "QWKO50OUT02 would fail: "},
     {"no such database"}},
    {"UnreadableSource",
     {"--unattended"},
     "ABANKING_no_table.mdb",
     {"QWKO50OUT01 not attempted: ", "QWKO50OUT02 not attempted: "},
     {"has no table named 'abanking'"}},
    {"Restore",
     {"--restore", "RUN"},
     "ABANKING.mdb",
     {"QWKO50OUT01 failed: The backup file", "QWKO50OUT02 failed: "},
     {"has no check line", "no such database"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedOutputTest, testing::ValuesIn(kOutputCases),
                         [](const testing::TestParamInfo<OutputCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
