// Every company's rows are read back before its transaction commits: a server, driver, trigger
// or column that changes, drops or adds rows while the counts still match fails the company,
// which keeps its previous directory.
#include "UpdateFixture.h"
#include "support/TestServer.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::abankingRows;

TEST_F(UpdateTest, RowsThatDoNotReadBackAsWrittenRollTheCompanyBack) {
    const struct {
        const char* name;
        const char* trigger;  // the body of a trigger function, and when it runs
        const char* named;    // what the failure names
    } cases[] = {
        // A value cut short on its way (a driver that clamps a long value does that).
        {"cut", "BEGIN NEW.ba_name := left(NEW.ba_name, 4); RETURN NEW; END|BEFORE INSERT",
         "BA_NAME: wrote \"臺灣測試銀行營業部\", read \"臺灣測試\""},
        // Two columns swapped: every bank's name became its city.
        {"swapped",
         "DECLARE city text := NEW.at_dcr; BEGIN NEW.at_dcr := NEW.ba_name; "
         "NEW.ba_name := city; RETURN NEW; END|BEFORE INSERT",
         "BA_NAME: wrote"},
        // A row removed behind the count the server reports.
        {"dropped",
         "BEGIN DELETE FROM dbo.abanking WHERE ba_no = '0040037'; RETURN NULL; END"
         "|AFTER INSERT",
         "BA_NO \"0040037\": written, not read back"},
        // A row added that nobody wrote.
        {"added",
         "BEGIN IF pg_trigger_depth() = 1 THEN INSERT INTO dbo.abanking (ba_no) VALUES "
         "('7770001'); END IF; RETURN NULL; END|AFTER INSERT",
         "BA_NO \"7770001\": read back, never written"},
    };
    useSourceFile("ABANKING.mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString database = QStringLiteral("QWKO50RB") + QString::fromLatin1(c.name).toUpper();
        makeCompany(database, OldRows());
        const QStringList trigger = QString::fromUtf8(c.trigger).split('|');
        const bool perStatement = trigger[1].startsWith("AFTER");
        testsupport::runSql(
            database, QStringLiteral("CREATE FUNCTION dbo.meddle() RETURNS trigger LANGUAGE "
                                     "plpgsql AS $$ %1 $$; CREATE TRIGGER meddle %2 ON "
                                     "dbo.abanking FOR EACH %3 EXECUTE FUNCTION dbo.meddle();")
                          .arg(trigger[0], trigger[1], perStatement ? "STATEMENT" : "ROW"));
        setCompanies({{"T", database.mid(6)}});

        const bankdir::RunSummary summary = run();

        ASSERT_EQ(summary.companies.size(), 1u);
        const CompanyResult& result = summary.companies[0];
        EXPECT_EQ(result.outcome, CompanyResult::Outcome::Failed);
        EXPECT_FALSE(result.verified);
        EXPECT_TRUE(
            result.description.startsWith("The rows read back differ from the rows written ("))
            << result.description.toStdString();
        // Columns are named as the table spells them.
        EXPECT_TRUE(result.description.contains(QString::fromUtf8(c.named), Qt::CaseInsensitive))
            << result.description.toStdString();
        EXPECT_TRUE(result.description.endsWith("); nothing was changed."));
        EXPECT_EQ(abankingRows(database), OldRows());
    }
}

// Fixed-width columns hold their values padded with blanks, numbers by value: as the server
// stores them, the rows are the ones written, and a preview right after the run changes nothing.
TEST_F(UpdateTest, PaddedAndNumericColumnsReadBackAsTheValuesWritten) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50RBPAD", {},
                "BA_NO char(10), BA_NAME char(60), AT_ENAME char(120), AT_DCR varchar(60), "
                "AT_DOC varchar(60)");
    setCompanies({{"T", "RBPAD"}});

    const bankdir::RunSummary summary = run();
    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced)
        << summary.companies[0].description.toStdString();
    EXPECT_TRUE(summary.companies[0].verified);
    const auto logged = LogLines(stateFolder());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["verified"], true);

    bankdir::RunOptions preview;
    preview.dryRun = true;
    const bankdir::RunSummary again = run(preview);
    ASSERT_EQ(again.companies.size(), 1u);
    ASSERT_TRUE(again.companies[0].changes.has_value())
        << again.companies[0].description.toStdString();
    EXPECT_EQ(again.companies[0].changes->changed, 0);
    EXPECT_EQ(again.companies[0].changes->added, 0);
    EXPECT_EQ(again.companies[0].changes->removed, 0);
}

}  // namespace
}  // namespace updatetest
