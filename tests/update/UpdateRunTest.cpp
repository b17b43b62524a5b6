/*
 * Runs the bank-directory update against the test server and checks what each company database
 * holds afterwards, which message boxes were recorded and how the main window looks. Each test may
 * place a source file, then builds company databases and the key database's company list, calls
 * run(), and reads the RunSummary, boxes_ and the window's widgets. Company databases are named
 * from the list: kind T with key U0001 gives QWKO50U0001, kind S with key U0002 gives
 * SQWKO50U0002, and kind X is skipped. With no source file, the reference company QWKO50S0001
 * supplies the rows.
 */
#include <QLabel>
#include <QPushButton>

#include "UpdateFixture.h"
#include "startup/Globals.h"
#include "startup/MessageTexts.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::abankingRows;

TEST_F(UpdateTest, EveryCompanyGetsTheRowsOfTheAccessFile) {
    useSourceFile("ABANKING.mdb");
    // Lower-case kinds and blanks around kinds and keys count as the plain values.
    setCompanies({{"T", "U0001"}, {" s ", " U0002 "}});
    makeCompany("QWKO50U0001", OldRows());
    makeCompany("SQWKO50U0002", OldRows());

    const bankdir::RunSummary summary = run();

    // Companies are compared against the CSV fixture with nulls as empty text, because the
    // replacement writes nulls that way.
    const auto expected = NullsAsEmptyText(ExpectedRows("ABANKING.csv"));
    EXPECT_EQ(abankingRows("QWKO50U0001"), expected);
    EXPECT_EQ(abankingRows("SQWKO50U0002"), expected);
    EXPECT_TRUE(summary.completed);
    ASSERT_EQ(summary.companies.size(), 2u);
    EXPECT_EQ(summary.companies[1].database, "SQWKO50U0002");
    // The 4000 rows counted here are the same count the title label shows below.
    EXPECT_EQ(summary.companies[1].rows, 4000);
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(103)}));
    EXPECT_EQ(boxes_.shown[0].flags, 324);
    EXPECT_EQ(boxes_.shown[1].flags, 64);
    EXPECT_EQ(boxes_.shown[1].title, bankdir::LoadResString(104));
    EXPECT_EQ(window_->findChild<QLabel*>("lblTitle")->text(), "abanking   4000");
    EXPECT_EQ(window_->findChild<QLabel*>("lblDB")->text(),
              bankdir::LoadResString(118) + "SQWKO50U0002");
    // After a finished run, the progress frame is hidden again, the start button is enabled and
    // CurrentDatabase is left at the last company processed.
    EXPECT_FALSE(window_->findChild<QWidget*>("framProccess")->isVisibleTo(window_.get()));
    EXPECT_TRUE(window_->findChild<QPushButton*>("cmdBegin")->isEnabled());
    EXPECT_EQ(bankdir::CurrentDatabase, "SQWKO50U0002");
}

TEST_F(UpdateTest, WithoutTheFileTheReferenceCompanyIsTheSourceEvenWhenItIsInTheList) {
    const testsupport::CsvTable reference = {{"0040037", "臺灣測試銀行營業部", "O'Neil", "", "1"},
                                             {"0040058", "第一", "x", "y", "z"}};
    makeCompany("QWKO50S0001", reference);
    makeCompany("QWKO50U0003", OldRows());
    makeCompany("QWKO50U0004", OldRows());
    setCompanies({{"T", "U0003"}, {"T", "S0001"}, {"T", "U0004"}});

    EXPECT_TRUE(run().completed);

    // The reference company is also in the list, and it ends with its own rows unchanged, quote
    // and non-ASCII text included.
    for (const char* database : {"QWKO50U0003", "QWKO50S0001", "QWKO50U0004"})
        EXPECT_EQ(abankingRows(database), reference) << database;
}

TEST_F(UpdateTest, NumbersAreWrittenAsTheirTextAndAnEmptySourceEmptiesTheTable) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0005", OldRows());
    setCompanies({{"T", "U0005"}});
    ASSERT_TRUE(run().completed);
    const auto rows = abankingRows("QWKO50U0005");
    ASSERT_EQ(rows.size(), 5u);
    const QStringList numbers = {"40037", "50012", "1234567", "2147483647", "7"};
    // The fifth row's value in this column comes out as empty text.
    const QStringList doubles = {"12345", "2.5", "0.1", "-1E+20", ""};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i][0], numbers[static_cast<qsizetype>(i)]);
        EXPECT_EQ(rows[i][4], doubles[static_cast<qsizetype>(i)]);
    }

    // The first source is removed before the second is placed, so the second run reads the empty
    // fixture.
    QFile::remove(programFolder_.filePath("ABANKING.mdb"));
    useSourceFile("ABANKING_empty.mdb");
    // Clearing the recorded boxes lets the second run's messages be checked on their own.
    boxes_.shown.clear();
    ASSERT_TRUE(run().completed);
    EXPECT_TRUE(abankingRows("QWKO50U0005").empty());
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(103)}));
}

// Only Yes starts the run; No, or a box closed without a button (Cancel), changes nothing.
TEST_F(UpdateTest, AnythingButYesTouchesNothing) {
    useSourceFile("ABANKING.mdb");
    makeCompany("QWKO50U0006", OldRows());
    setCompanies({{"T", "U0006"}});
    // The test is run twice on the same company, once with No and once with Cancel as the answer
    // to the first box.
    for (const int answer : {bankdir::vbNo, bankdir::vbCancel}) {
        boxes_.confirmation = answer;
        boxes_.shown.clear();
        EXPECT_FALSE(run().completed) << answer;
        EXPECT_EQ(abankingRows("QWKO50U0006"), OldRows()) << answer;
        // Declining leaves KeyConnection null and shows no box after the question.
        EXPECT_EQ(bankdir::KeyConnection, nullptr) << answer;
        EXPECT_EQ(boxes_.shown.size(), 1u) << answer;
    }
}

TEST_F(UpdateTest, AnEmptyCompanyListGivesTheNoCompanyMessage) {
    // With no companies listed, the second box is message 119, and the progress frame is hidden
    // again afterwards.
    setCompanies({});
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(119)}));
    EXPECT_FALSE(window_->findChild<QWidget*>("framProccess")->isVisibleTo(window_.get()));
}

TEST_F(UpdateTest, AFailedCompanyIsReportedAndTheNextOneIsStillDone) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0008", OldRows());
    // U0007 is dropped so that its connection fails; the X kind is skipped, and U0008 must still
    // be replaced afterwards.
    testsupport::dropDatabase("QWKO50U0007");
    setCompanies({{"T", "U0007"}, {"X", "U0009"}, {"T", "U0008"}});

    const bankdir::RunSummary summary = run();

    EXPECT_TRUE(summary.completed);
    ASSERT_EQ(summary.companies.size(), 3u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    // The company's line names the first cause, not the closed connection it led to.
    EXPECT_TRUE(summary.companies[0].description.contains("no such database"))
        << summary.companies[0].description.toStdString();
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Skipped);
    EXPECT_EQ(summary.companies[2].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(abankingRows("QWKO50U0008").size(), 5u);
    const QStringList texts = boxes_.texts();
    // Four boxes: the question, the failure's cause, the Del_TempFile line for that company, and
    // the closing message.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[1].contains("no such database")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].startsWith("Del_TempFile--->")) << texts[2].toStdString();
    EXPECT_EQ(texts[3], bankdir::LoadResString(103));
}

// A key that would change what a statement does never reaches one: the company is reported
// once, before any connection is tried, and no database changes.
TEST_F(UpdateTest, AKeyThatIsNotAPlainNameTouchesNothing) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0010", OldRows());
    // The three keys contain a blank, a closing bracket and a semicolon with a connection setting.
    setCompanies({{"T", "U0010 x"}, {"T", "U0010]"}, {"T", "U0010;Server=else"}});
    const bankdir::RunSummary summary = run();
    EXPECT_TRUE(summary.completed);
    for (const auto& company : summary.companies)
        EXPECT_EQ(company.outcome, CompanyResult::Outcome::Failed)
            << company.database.toStdString();
    EXPECT_EQ(abankingRows("QWKO50U0010"), OldRows());
    const QStringList texts = boxes_.texts();
    // Five boxes: the question, one Del_TempFile line for each of the three keys, and the closing
    // message.
    ASSERT_EQ(texts.size(), 5) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.filter("Del_TempFile--->").size(), 3);
}

// A source that cannot be read in full fails the run before any company is touched, with one
// message for the run.
TEST_F(UpdateTest, ABadSourceFileLeavesEveryCompanyAsItWas) {
    const struct {
        const char* fixture;
        const char* reported;
    } cases[] = {{"ABANKING_missing_column.mdb", "AT_DOC"},
                 {"ABANKING_no_table.mdb", "abanking"},
                 {"README.md", "OpenAccessCnn->"},
                 // A page of the file copied over another: the row count still matches, but
                 // some branches are lost and others are there twice.
                 {"ABANKING_repeated_page.mdb", "2570242"}};
    makeCompany("QWKO50U0011", OldRows());
    makeCompany("QWKO50U0015", OldRows());
    setCompanies({{"T", "U0011"}, {"T", "U0015"}});
    // Every case checks both companies, so a failing source must stop the run before the first
    // company as well as the second.
    for (const auto& c : cases) {
        QFile::remove(programFolder_.filePath("ABANKING.mdb"));
        useSourceFile(c.fixture);
        boxes_.shown.clear();
        const bankdir::RunSummary summary = run();
        EXPECT_FALSE(summary.completed) << c.fixture;
        for (const CompanyResult& company : summary.companies)
            EXPECT_EQ(company.outcome, CompanyResult::Outcome::NotAttempted) << c.fixture;
        EXPECT_EQ(abankingRows("QWKO50U0011"), OldRows()) << c.fixture;
        EXPECT_EQ(abankingRows("QWKO50U0015"), OldRows()) << c.fixture;
        // Exactly one Del_TempFile line is counted per case, which is the single message for the
        // whole run.
        const QStringList failures = boxes_.texts().filter("Del_TempFile--->");
        ASSERT_EQ(failures.size(), 1) << c.fixture;
        EXPECT_TRUE(failures[0].contains(c.reported)) << failures[0].toStdString();
        // A failed run must still leave the start button enabled for another attempt.
        EXPECT_TRUE(window_->findChild<QPushButton*>("cmdBegin")->isEnabled()) << c.fixture;
    }
}

// Rows are known by their bank codes: a few without one (offices in preparation, as in
// ABANKING.mdb) are copied; a source that has lost its codes replaces no company.
TEST_F(UpdateTest, ASourceThatHasLostItsBankCodesLeavesEveryCompanyAsItWas) {
    // No source file is placed here, so QWKO50S0001 is the source; two of its codes are empty and
    // one is a single blank, so all three rows count as having no code.
    const testsupport::CsvTable withoutCodes = {{"", "臺灣測試銀行營業部", "a", "b", "c"},
                                                {"", "第一測試銀行", "d", "e", "f"},
                                                {" ", "第二測試銀行", "g", "h", "i"}};
    makeCompany("QWKO50S0001", withoutCodes);
    makeCompany("QWKO50U0016", OldRows());
    setCompanies({{"T", "U0016"}});

    const bankdir::RunSummary summary = run();

    EXPECT_FALSE(summary.completed);
    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::NotAttempted);
    EXPECT_EQ(abankingRows("QWKO50U0016"), OldRows());
    const QStringList failures = boxes_.texts().filter("Del_TempFile--->");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("3 of 3 rows without a bank code"))
        << failures[0].toStdString();
}

TEST_F(UpdateTest, AValueTooLongForItsColumnRollsTheCompanyBack) {
    useSourceFile("ABANKING_numeric.mdb");
    // 2147483647 does not fit a code column of seven characters.
    makeCompany("QWKO50U0012", OldRows(),
                "BA_NO varchar(7), BA_NAME varchar(60), AT_ENAME varchar(120), AT_DCR varchar(60), "
                "AT_DOC varchar(60)");
    makeCompany("QWKO50U0013", OldRows());
    setCompanies({{"T", "U0012"}, {"T", "U0013"}});
    const bankdir::RunSummary summary = run();
    // The whole company keeps its old rows, not just the failing row, and the next company is
    // still replaced.
    EXPECT_EQ(abankingRows("QWKO50U0012"), OldRows());
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    EXPECT_EQ(abankingRows("QWKO50U0013").size(), 5u);
    EXPECT_TRUE(summary.completed);
}

TEST_F(UpdateTest, TheStartButtonRunsTheUpdate) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0014", OldRows());
    // A lower-case kind is accepted here as well.
    setCompanies({{"t", "U0014"}});
    // Clicking the button takes the same path as run(), with the recorded boxes answering the
    // question.
    window_->findChild<QPushButton*>("cmdBegin")->click();
    EXPECT_EQ(abankingRows("QWKO50U0014").size(), 5u);
    EXPECT_EQ(boxes_.texts().last(), bankdir::LoadResString(103));
}

}  // namespace
}  // namespace updatetest
