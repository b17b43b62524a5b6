// Runs that meet other sessions, a server that goes away and a source that changes under them.
#include <QFile>
#include <QLabel>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "RunObservers.h"
#include "UpdateFixture.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "startup/Globals.h"
#include "startup/MessageTexts.h"
#include "support/FrozenPooler.h"
#include "support/TestServer.h"
#include "update/CompanyLock.h"
#include "update/UnattendedRun.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using testsupport::abankingRows;

// A second writer in the middle of its own replacement: the run waits for it and then replaces
// its rows too, so the company ends with exactly one copy of the source. The other writer lets
// go only once the server shows the run waiting for its lock, however slow the machine.
TEST_F(UpdateTest, ARunThatMeetsAnotherReplacementEndsWithExactlyOneCopy) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0020", OldRows());
    setCompanies({{"T", "U0020"}});
    OtherSession other(
        "QWKO50U0020",
        {"DELETE FROM abanking",
         "INSERT INTO abanking (ba_no, ba_name) VALUES ('8880001', 'other run'), ('8880002', 'x')"},
        std::chrono::minutes(1));
    std::atomic<bool> runWaited = false;
    std::thread releaser([&] {
        const QString waiting = QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
            "wait_event_type = 'Lock'");
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (!runWaited && std::chrono::steady_clock::now() < giveUp) {
            runWaited = testsupport::queryRows("QWKO50U0020", waiting).at(0).at(0) != "0";
            if (!runWaited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        other.release();
    });

    const bankdir::RunSummary summary = run();
    releaser.join();
    EXPECT_TRUE(runWaited);

    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced)
        << summary.companies[0].description.toStdString();
    const auto rows = abankingRows("QWKO50U0020");
    EXPECT_EQ(rows.size(), 5u);
    for (const auto& row : rows) EXPECT_NE(row[0], "8880001");
}

// A trigger that silently drops rows must not pass for a complete copy: the company keeps its
// previous directory.
TEST_F(UpdateTest, RowsTheServerDidNotWriteRollTheCompanyBack) {
    useSourceFile("ABANKING.mdb");
    makeCompany("QWKO50U0023", OldRows());
    testsupport::runSql(
        "QWKO50U0023",
        "CREATE FUNCTION dbo.drop_some() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF NEW.ba_no LIKE '2%' THEN RETURN NULL; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER drop_some BEFORE INSERT ON dbo.abanking FOR EACH ROW "
        "EXECUTE FUNCTION dbo.drop_some();");
    setCompanies({{"T", "U0023"}});

    const bankdir::RunSummary summary = run();

    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[0].description.contains("The server wrote"))
        << summary.companies[0].description.toStdString();
    EXPECT_EQ(abankingRows("QWKO50U0023"), OldRows());
}

// The server breaks a deadlock by rolling one transaction back: that company is tried once
// more, and counts as failed, with its rows as they were, only when it is chosen again.
TEST_F(UpdateTest, ACompanyChosenAsADeadlockVictimIsTriedOnceMore) {
    const struct {
        int victimTimes;
        CompanyResult::Outcome outcome;
    } cases[] = {{1, CompanyResult::Outcome::Replaced}, {2, CompanyResult::Outcome::Failed}};
    useSourceFile("ABANKING_numeric.mdb");
    setCompanies({{"T", "U0024"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.victimTimes);
        makeCompany("QWKO50U0024", OldRows());
        testsupport::runSql(
            "QWKO50U0024",
            QString("CREATE SEQUENCE dbo.victim; CREATE FUNCTION dbo.victim() RETURNS trigger "
                    "LANGUAGE plpgsql AS $$ BEGIN IF nextval('dbo.victim') <= %1 THEN RAISE "
                    "EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END IF; RETURN NULL; "
                    "END $$; CREATE TRIGGER victim BEFORE INSERT ON dbo.abanking FOR EACH "
                    "STATEMENT EXECUTE FUNCTION dbo.victim();")
                .arg(c.victimTimes));

        const bankdir::RunSummary summary = run();

        ASSERT_EQ(summary.companies.size(), 1u);
        EXPECT_EQ(summary.companies[0].outcome, c.outcome)
            << summary.companies[0].description.toStdString();
        EXPECT_EQ(abankingRows("QWKO50U0024").size(),
                  c.outcome == CompanyResult::Outcome::Replaced ? 5u : OldRows().size());
    }
}

// On SQL Server the lock is taken by a statement that must read the whole table (a lock hint on
// a statement answered without touching the table, such as TOP (0), may take none), and its
// count is the company's row count.
TEST(CompanyLock, OneStatementLocksAndCountsOnSqlServer) {
    EXPECT_EQ(
        bankdir::LockAndCountStatements(db::SqlDialect::SqlServer, "QWKO500001.dbo.abanking"),
        QStringList{"SELECT COUNT(*) FROM QWKO500001.dbo.abanking WITH (TABLOCKX, HOLDLOCK)"});
}

// A table that stays locked costs that company the time limit, leaves it as it was, and the
// run goes on with the next company.
TEST_F(UpdateTest, ATableLockedByAnotherSessionFailsThatCompanyAfterTheTimeLimit) {
    AppendToServerIni(programFolder_, "CompanyTimeLimit=2\r\n");
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0021", OldRows());
    makeCompany("QWKO50U0022", OldRows());
    setCompanies({{"T", "U0021"}, {"T", "U0022"}});
    OtherSession other("QWKO50U0021", {"LOCK TABLE abanking IN ACCESS EXCLUSIVE MODE"},
                       std::chrono::minutes(1));

    const bankdir::RunSummary summary = run();
    other.release();

    ASSERT_EQ(summary.companies.size(), 2u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[0].description.contains(
        "table QWKO50U0021.dbo.abanking is locked by another session"))
        << summary.companies[0].description.toStdString();
    EXPECT_EQ(abankingRows("QWKO50U0021"), OldRows());
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(abankingRows("QWKO50U0022").size(), 5u);
    EXPECT_TRUE(summary.completed);
}

// When the server stops answering, the run says so once and leaves the other companies alone
// instead of waiting for each one's connection to fail.
TEST_F(UpdateTest, AServerThatGoesAwayEndsTheRunOnce) {
    useSourceFile("ABANKING_numeric.mdb");
    for (const char* database : {"QWKO50U0023", "QWKO50U0024", "QWKO50U0025"})
        makeCompany(database, OldRows());
    setCompanies({{"T", "U0023"}, {"T", "U0024"}, {"T", "U0025"}, {"X", "U0026"}});
    ObservedWindow window(*window_);
    window.onDatabaseCaption = [&window](const QString& caption) {
        // Nothing listens on this loopback address: connections are refused at once.
        if (caption.endsWith("U0024")) window.serverOverride = "127.0.0.254";
    };

    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window);

    EXPECT_FALSE(summary.completed);
    ASSERT_EQ(summary.companies.size(), 4u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[1].description.contains("refused"))
        << summary.companies[1].description.toStdString();
    EXPECT_EQ(summary.companies[2].database, "QWKO50U0025");
    EXPECT_EQ(summary.companies[2].outcome, CompanyResult::Outcome::NotAttempted);
    EXPECT_EQ(summary.companies[2].description, "server unreachable");
    EXPECT_EQ(summary.companies[3].outcome, CompanyResult::Outcome::Skipped);
    EXPECT_EQ(abankingRows("QWKO50U0024"), OldRows());
    EXPECT_EQ(abankingRows("QWKO50U0025"), OldRows());
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[1].contains("refused"));
    EXPECT_TRUE(texts[2].startsWith("cmdBegin_Click--->")) << texts[2].toStdString();
    EXPECT_TRUE(window_->findChild<QWidget*>("cmdBegin")->isEnabled());
}

// The test server's pooler stays frozen at most this long; a run that waited for it would take
// as long. A run that keeps its limits (2 s in Server.ini, and the few seconds more that the
// server's own answer is awaited) ends far sooner.
constexpr auto kFreezeAtMost = std::chrono::seconds(60);
constexpr auto kWithoutWaitingForTheServer = std::chrono::seconds(20);
const QByteArray kShortLimits = "CompanyTimeLimit=2\r\nLoginTimeLimit=2\r\n";

// A server that stops answering in the middle of a company (its pooler frozen while the rows
// are written): that company fails once its time limit has passed and keeps its rows; the next
// company's login gets no answer either, which ends the run as for a server that went away.
TEST_F(UpdateTest, AServerThatStopsAnsweringFailsTheCompanyAtItsTimeLimitAndEndsTheRun) {
    AppendToServerIni(programFolder_, kShortLimits);
    useSourceFile("ABANKING_numeric.mdb");
    for (const char* database : {"QWKO50U0030", "QWKO50U0031", "QWKO50U0032", "QWKO50U0033"})
        makeCompany(database, OldRows());
    setCompanies({{"T", "U0030"}, {"T", "U0031"}, {"T", "U0032"}, {"T", "U0033"}});
    ObservedWindow window(*window_);
    std::optional<testsupport::FrozenPooler> frozen;
    window.onTitleCaption = [&frozen](const QString& caption) {
        if (bankdir::CurrentDatabase == "QWKO50U0031" && caption == "abanking" && !frozen)
            frozen.emplace(kFreezeAtMost);
    };

    const auto start = std::chrono::steady_clock::now();
    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window);
    const auto took = std::chrono::steady_clock::now() - start;
    frozen.reset();

    EXPECT_LT(took, kWithoutWaitingForTheServer);
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    ASSERT_EQ(summary.companies.size(), 4u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[1].description.startsWith(
        "The server did not answer within 2 s (CompanyTimeLimit) while inserting rows"))
        << summary.companies[1].description.toStdString();
    EXPECT_EQ(summary.companies[2].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[2].description.endsWith(
        "the login did not complete within 2 s (the login time-out)."))
        << summary.companies[2].description.toStdString();
    EXPECT_EQ(summary.companies[3].outcome, CompanyResult::Outcome::NotAttempted);
    EXPECT_EQ(summary.companies[3].description, "server unreachable");
    for (const char* database : {"QWKO50U0031", "QWKO50U0032", "QWKO50U0033"})
        EXPECT_EQ(abankingRows(database), OldRows()) << database;
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[1].startsWith("Del_TempFile--->The server did not answer"))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[3].startsWith("cmdBegin_Click--->The server")) << texts[3].toStdString();

    // The server, answering again, holds nothing of the abandoned transaction (no lock, no
    // half-written rows): the next run replaces every company.
    const bankdir::RunSummary again = run();
    EXPECT_TRUE(again.completed);
    for (const CompanyResult& company : again.companies)
        EXPECT_EQ(company.outcome, CompanyResult::Outcome::Replaced)
            << company.database.toStdString() << ": " << company.description.toStdString();
}

// A server that stops answering in the middle of a company's inserts is given up one limit after
// its last answer, however many insert statements are left.
TEST_F(UpdateTest, AServerFrozenMidInsertIsGivenUpAfterOneLimit) {
    AppendToServerIni(programFolder_, kShortLimits);
    useSourceFile("ABANKING.mdb");  // 4,000 rows: 10 insert statements
    makeCompany("QWKO50U0034", OldRows());
    setCompanies({{"T", "U0034"}});
    ObservedWindow window(*window_);
    std::optional<testsupport::FrozenPooler> frozen;
    window.onTitleCaption = [&frozen](const QString& caption) {
        if (caption == "abanking   400" && !frozen) frozen.emplace(kFreezeAtMost);
    };

    const auto start = std::chrono::steady_clock::now();
    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window);
    const auto took = std::chrono::steady_clock::now() - start;
    frozen.reset();

    ASSERT_TRUE(frozen.has_value() || !summary.companies.empty());
    ASSERT_EQ(summary.companies.size(), 1u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[0].description.startsWith(
        "The server did not answer within 2 s (CompanyTimeLimit) while inserting rows"))
        << summary.companies[0].description.toStdString();
    // Waiting one limit per statement left would take 9 times 2 s and more.
    EXPECT_LT(took, std::chrono::seconds(12));
    EXPECT_EQ(abankingRows("QWKO50U0034"), OldRows());
}

// A server that stops answering between two companies: the next company's login runs out at the
// login time-out, whatever the driver or the pooler would wait, and counts as the server being
// unreachable.
TEST_F(UpdateTest, ALoginWithoutAnAnswerEndsTheRunAtTheLoginTimeOut) {
    AppendToServerIni(programFolder_, kShortLimits);
    useSourceFile("ABANKING_numeric.mdb");
    for (const char* database : {"QWKO50U0034", "QWKO50U0035", "QWKO50U0036"})
        makeCompany(database, OldRows());
    setCompanies({{"T", "U0034"}, {"T", "U0035"}, {"T", "U0036"}});
    ObservedWindow window(*window_);
    std::optional<testsupport::FrozenPooler> frozen;
    window.onDatabaseCaption = [&frozen](const QString& caption) {
        if (caption.endsWith("U0035") && !frozen) frozen.emplace(kFreezeAtMost);
    };

    const auto start = std::chrono::steady_clock::now();
    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window);
    const auto took = std::chrono::steady_clock::now() - start;
    frozen.reset();

    EXPECT_LT(took, kWithoutWaitingForTheServer);
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    ASSERT_EQ(summary.companies.size(), 3u);
    EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced);
    EXPECT_EQ(summary.companies[1].outcome, CompanyResult::Outcome::Failed);
    EXPECT_TRUE(summary.companies[1].description.endsWith(
        "the login did not complete within 2 s (the login time-out)."))
        << summary.companies[1].description.toStdString();
    EXPECT_EQ(summary.companies[2].outcome, CompanyResult::Outcome::NotAttempted);
    EXPECT_EQ(abankingRows("QWKO50U0035"), OldRows());
    EXPECT_EQ(abankingRows("QWKO50U0036"), OldRows());
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[2].startsWith("cmdBegin_Click--->The server")) << texts[2].toStdString();
}

// The source is read once, before the first company: a file replaced during the run does not
// give later companies another directory.
TEST_F(UpdateTest, EveryCompanyGetsTheDirectoryReadBeforeTheFirstOne) {
    useSourceFile("ABANKING_numeric.mdb");
    makeCompany("QWKO50U0027", OldRows());
    makeCompany("QWKO50U0028", OldRows());
    setCompanies({{"T", "U0027"}, {"T", "U0028"}});
    ObservedWindow window(*window_);
    window.onDatabaseCaption = [this](const QString& caption) {
        if (!caption.endsWith("U0028")) return;
        QFile::remove(programFolder_.filePath("ABANKING.mdb"));
        useSourceFile("ABANKING_empty.mdb");
    };

    EXPECT_TRUE(bankdir::cmdBegin_Click(window).completed);

    EXPECT_EQ(abankingRows("QWKO50U0027").size(), 5u);
    EXPECT_EQ(abankingRows("QWKO50U0028"), abankingRows("QWKO50U0027"));
}

}  // namespace
}  // namespace updatetest
