#include <QFile>

#include "UpdateFixture.h"
#include "common/QStringPrinting.h"
#include "startup/MessageTexts.h"
#include "support/TestServer.h"

// What the replacement writes for sources as people make them: Access files with columns that
// are not copied, and a reference database whose columns are not text.
namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::abankingRows;

TEST_F(UpdateTest, ColumnsThatAreNotCopiedNeverFailTheRun) {
    // An OLE object, a 20,000-character memo, a single, a yes/no and a currency column follow
    // the five copied ones.
    useSourceFile("ABANKING_extra_columns.mdb");
    makeCompany("QWKO50U0032", OldRows());
    makeCompany("QWKO50U0033", OldRows());
    setCompanies({{"T", "U0032"}, {"T", "U0033"}});

    const bankdir::RunSummary summary = run();

    const auto expected = NullsAsEmptyText(ExpectedRows("ABANKING_extra_columns.csv"));
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(abankingRows("QWKO50U0032"), expected);
    EXPECT_EQ(abankingRows("QWKO50U0033"), expected);
    EXPECT_TRUE(summary.completed);
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(103)}));
}

TEST_F(UpdateTest, ACopiedColumnThatCannotBeReadLeavesTheCompanyAsItWas) {
    // The same file with AT_DOC's kind changed from text to OLE object in the table definition.
    useSourceFile("ABANKING_extra_columns.mdb");
    QFile file(programFolder_.filePath("ABANKING.mdb"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr qint64 kKindOfAtDoc = 98467;
    ASSERT_TRUE(file.seek(kKindOfAtDoc));
    ASSERT_EQ(file.peek(1), QByteArray("\x0a"));
    ASSERT_EQ(file.write("\x0b", 1), 1);
    file.close();
    makeCompany("QWKO50U0030", OldRows());
    setCompanies({{"T", "U0030"}});

    const bankdir::RunSummary summary = run();

    // The source is read before any company is touched, so the run ends there.
    EXPECT_EQ(abankingRows("QWKO50U0030"), OldRows());
    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::NotAttempted);
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102),
                           "Del_TempFile--->The Access file ABANKING.mdb has column AT_DOC of a "
                           "kind (type 11) that this reader does not read."}));
}

TEST_F(UpdateTest, ValuesOfTheReferenceDatabaseAreWrittenAsTheirDefaultText) {
    // real, bit (PostgreSQL's boolean), decimal, money and float columns, as SQL Server has them.
    makeCompany("QWKO50S0001",
                {{"1.1", "t", "12.5000", "12.5", "0.1"},
                 {"0.05", "f", "0", "3.5", "2.5"},
                 {"1e20", "t", "-0.0001", "0", "-1e20"},
                 {"7", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
                "BA_NO real, BA_NAME boolean, AT_ENAME numeric(10,4), AT_DCR money, "
                "AT_DOC double precision");
    makeCompany("QWKO50U0031", OldRows());
    setCompanies({{"T", "U0031"}});

    ASSERT_TRUE(run().completed);
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(103)}));

    const testsupport::CsvTable expected = {{"1.1", "True", "12.5", "12.5", "0.1"},
                                            {"0.05", "False", "0", "3.5", "2.5"},
                                            {"1E+20", "True", "-0.0001", "0", "-1E+20"},
                                            {"7", "", "", "", ""}};
    EXPECT_EQ(abankingRows("QWKO50U0031"), expected);
}

}  // namespace
}  // namespace updatetest
