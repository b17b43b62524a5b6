// Unattended runs, of one job (each company's connection opened while the one before it is
// replaced) and of several (--jobs: companies replaced at once).
#include <QDir>
#include <QJsonObject>
#include <QTextStream>
#include <chrono>
#include <csignal>
#include <optional>

#include "RunObservers.h"
#include "UpdateFixture.h"
#include "startup/MessageTexts.h"
#include "support/FrozenPooler.h"
#include "support/TestServer.h"
#include "update/StopSignals.h"
#include "update/UnattendedRun.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using Outcome = CompanyResult::Outcome;
using testsupport::abankingRows;

// A test of runs without a person, run with one job and with several.
class UnattendedRunTest : public UpdateTest, public testing::WithParamInterface<int> {
  protected:
    [[nodiscard]] bankdir::RunOptions options() const {
        return {.unattended = true, .jobs = GetParam()};
    }
};

// Each company of a run with several jobs gets what a run of one job gives it: its own
// transaction and lock (a table locked elsewhere fails that company alone, at its time limit),
// its backup before the delete, its failure told once in its result line; results come in the
// company list's order, and each company's log line is written as soon as it ends.
TEST_P(UnattendedRunTest, EachCompanyKeepsItsGuaranteesAndTheListOrderIsKept) {
    AppendToServerIni(programFolder_, "CompanyTimeLimit=2\r\n");
    useSourceFile("ABANKING_numeric.mdb");
    const QStringList databases = {"QWKO50J0001",  "QWKO50J0002", "QWKO50J0004",
                                   "SQWKO50J0005", "QWKO50J0006", "QWKO50J0007"};
    for (const QString& database : databases) makeCompany(database, OldRows());
    testsupport::dropDatabase("QWKO50J0003");
    setCompanies({{"T", "J0001"},
                  {"T", "J0002"},
                  {"T", "J0003"},
                  {"X", "J0009"},
                  {"T", "J0004"},
                  {"S", "J0005"},
                  {"T", "J0006"},
                  {"T", "J0007"}});
    // The first company waits for its lock the whole time limit while the others are done.
    OtherSession other("QWKO50J0001", {"LOCK TABLE abanking IN ACCESS EXCLUSIVE MODE"},
                       std::chrono::minutes(1));

    const bankdir::RunSummary summary = run(options());
    other.release();

    EXPECT_TRUE(summary.completed);
    const std::vector<std::pair<QString, Outcome>> expected = {
        {"QWKO50J0001", Outcome::Failed},   {"QWKO50J0002", Outcome::Replaced},
        {"QWKO50J0003", Outcome::Failed},   {"kind \"X\", key \"J0009\"", Outcome::Skipped},
        {"QWKO50J0004", Outcome::Replaced}, {"SQWKO50J0005", Outcome::Replaced},
        {"QWKO50J0006", Outcome::Replaced}, {"QWKO50J0007", Outcome::Replaced}};
    ASSERT_EQ(summary.companies.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(summary.companies[i].database, expected[i].first) << i;
        EXPECT_EQ(summary.companies[i].outcome, expected[i].second)
            << i << ": " << summary.companies[i].description.toStdString();
    }
    EXPECT_TRUE(summary.companies[0].description.contains("locked by another session"))
        << summary.companies[0].description.toStdString();
    EXPECT_TRUE(summary.companies[2].description.contains("no such database"))
        << summary.companies[2].description.toStdString();
    EXPECT_EQ(abankingRows("QWKO50J0001"), OldRows());
    for (const QString& database : databases.mid(1))
        EXPECT_EQ(abankingRows(database).size(), 5u) << database.toStdString();

    // Every replaced company's rows were backed up first; the locked one wrote no backup.
    for (std::size_t i : {1u, 4u, 5u, 6u, 7u}) {
        EXPECT_FALSE(summary.companies[i].backupFile.isEmpty()) << i;
        EXPECT_TRUE(QFile::exists(summary.companies[i].backupFile)) << i;
        EXPECT_EQ(summary.companies[i].rowsBefore, 2) << i;
    }
    EXPECT_TRUE(summary.companies[0].backupFile.isEmpty());

    const std::vector<QJsonObject> log = LogLines(stateFolder());
    ASSERT_EQ(log.size(), expected.size());
    QStringList logged;
    for (const QJsonObject& line : log) logged << line["database"].toString();
    for (const auto& [database, outcome] : expected) EXPECT_TRUE(logged.contains(database));
    // The locked company ends last, and no other company's line waited for it.
    if (GetParam() > 1) {
        EXPECT_EQ(logged.back(), "QWKO50J0001");
    }

    // No company's failure was shown in a box: its result line tells it.
    EXPECT_EQ(boxes_.texts(),
              QStringList({bankdir::LoadResString(102), bankdir::LoadResString(103)}));
}

// A server that cannot be reached ends a run of several jobs as it ends a run of one: no
// company is started after the first that found it gone, and the run says so once.
TEST_P(UnattendedRunTest, AServerThatGoesAwayEndsTheRun) {
    useSourceFile("ABANKING_numeric.mdb");
    setCompanies({{"T", "J0011"},
                  {"T", "J0012"},
                  {"T", "J0013"},
                  {"T", "J0014"},
                  {"T", "J0015"},
                  {"T", "J0016"},
                  {"T", "J0017"},
                  {"T", "J0018"},
                  {"T", "J0019"}});
    ObservedWindow window(*window_);
    window.onEnableButtons = [&window](bool enabled) {
        // Once the company list is read, the server goes away: nothing listens on this address.
        if (!enabled) window.serverOverride = "127.0.0.254";
    };

    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window, options());

    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    ASSERT_EQ(summary.companies.size(), 9u);
    EXPECT_EQ(summary.companies[0].outcome, Outcome::Failed);
    // Companies started with the first one may have failed too; none after them was started.
    for (std::size_t i = 0; i < summary.companies.size(); ++i) {
        const CompanyResult& company = summary.companies[i];
        EXPECT_EQ(company.database, QStringLiteral("QWKO50J%1").arg(11 + i, 4, 10, QChar('0')));
        if (company.outcome == Outcome::Failed) {
            EXPECT_TRUE(company.description.contains("refused"))
                << company.description.toStdString();
        } else {
            EXPECT_EQ(company.description, "server unreachable") << i;
        }
        if (i >= static_cast<std::size_t>(GetParam())) {
            EXPECT_EQ(company.outcome, Outcome::NotAttempted) << i;
        }
        if (i > 0 && company.outcome == Outcome::Failed) {
            EXPECT_EQ(summary.companies[i - 1].outcome, Outcome::Failed) << i;
        }
    }
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(
        texts[1].startsWith("cmdBegin_Click--->The server 127.0.0.254 cannot be reached; "
                            "the run stopped at QWKO50J0011"))
        << texts[1].toStdString();
    EXPECT_TRUE(window_->findChild<QWidget*>("cmdBegin")->isEnabled());
}

// A server that stops answering once the company list is read: the logins of the companies
// under way and ahead take turns, and all but the first fail at once, so the run ends after
// about one login time-out, not one per job.
TEST_F(UpdateTest, AServerThatStopsAnsweringEndsARunOfManyJobsAfterOneLoginTimeOut) {
    constexpr int kMostJobs = 16;
    AppendToServerIni(programFolder_, "CompanyTimeLimit=2\r\nLoginTimeLimit=2\r\n");
    useSourceFile("ABANKING_numeric.mdb");
    std::vector<std::pair<QString, QString>> companies;
    for (int i = 0; i <= kMostJobs; ++i) {
        const QString key = QStringLiteral("J%1").arg(100 + i);
        makeCompany("QWKO50" + key, OldRows());
        companies.emplace_back("T", key);
    }
    setCompanies(companies);
    ObservedWindow window(*window_);
    std::optional<testsupport::FrozenPooler> frozen;
    window.onEnableButtons = [&frozen](bool enabled) {
        if (!enabled && !frozen) frozen.emplace(std::chrono::seconds(120));
    };

    const auto start = std::chrono::steady_clock::now();
    const bankdir::RunSummary summary =
        bankdir::cmdBegin_Click(window, {.unattended = true, .jobs = kMostJobs});
    const auto took = std::chrono::steady_clock::now() - start;
    frozen.reset();

    // One login per job, one after another, would take 16 times 2 s.
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    ASSERT_EQ(summary.companies.size(), companies.size());
    EXPECT_TRUE(summary.companies[0].description.endsWith(
        "the login did not complete within 2 s (the login time-out)."))
        << summary.companies[0].description.toStdString();
    for (const CompanyResult& company : summary.companies)
        EXPECT_NE(company.outcome, Outcome::Replaced) << company.database.toStdString();
    EXPECT_EQ(summary.companies.back().outcome, Outcome::NotAttempted);
    EXPECT_EQ(abankingRows("QWKO50J100"), OldRows());
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[1].contains("the run stopped at QWKO50J100")) << texts[1].toStdString();
}

// Without a person, a company list that cannot be read ends the run with one line that names
// the key database and the server's own text.
TEST_F(UpdateTest, AnUnreadableCompanyListIsToldOnceWithItsCause) {
    ObservedWindow window(*window_);
    window.serverOverride = "127.0.0.254";  // nothing listens there

    const bankdir::RunSummary summary = bankdir::cmdBegin_Click(window, {.unattended = true});

    EXPECT_FALSE(summary.completed);
    EXPECT_TRUE(summary.companies.empty());
    const QStringList texts = boxes_.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[1].startsWith(
        "cmdBegin_Click--->The company list (PCOMPANY of QWKEYDBKO50) could not be read: "))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("refused")) << texts[1].toStdString();
}

// A stop signal: no further company starts, companies in flight roll back unless their commit
// was sent, and every company is recorded as what it became.
TEST_F(UpdateTest, ASignalStopsTheRunAndEveryCompanyIsRecordedAsWhatItBecame) {
    useSourceFile("ABANKING_numeric.mdb");
    std::vector<std::pair<QString, QString>> list;
    for (int i = 1; i <= 6; ++i) {
        const QString key = QStringLiteral("S%1").arg(i, 4, 10, QChar('0'));
        makeCompany("QWKO50" + key, OldRows());
        list.emplace_back("T", key);
    }
    setCompanies(list);
    // The first company waits for its lock until the signal has come.
    OtherSession other("QWKO50S0001", {"LOCK TABLE abanking IN ACCESS EXCLUSIVE MODE"},
                       std::chrono::minutes(1));
    bankdir::StopOnSignals();
    QStringList ended;
    bankdir::RunOptions options{.unattended = true, .jobs = 4};
    options.onCompanyEnded = [&](const CompanyResult& company) {
        ended << company.database;
        if (ended.size() == 1) {
            std::raise(SIGTERM);
            other.release();
        }
    };

    const bankdir::RunSummary summary = run(options);
    bankdir::ClearStopSignal();

    EXPECT_EQ(summary.stopSignal, SIGTERM);
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(bankdir::RunExitStatus(summary), 1);
    ASSERT_EQ(summary.companies.size(), 6u);
    const CompanyResult& locked = summary.companies[0];
    EXPECT_EQ(locked.outcome, Outcome::RolledBack) << locked.description.toStdString();
    EXPECT_EQ(locked.description, "stopped by signal 15 before its commit; nothing was changed.");
    EXPECT_EQ(abankingRows("QWKO50S0001"), OldRows());
    for (std::size_t i = 1; i < 4; ++i) {
        const CompanyResult& company = summary.companies[i];
        if (company.outcome == Outcome::Replaced)
            EXPECT_EQ(abankingRows(company.database).size(), 5u) << i;
        else
            EXPECT_EQ(abankingRows(company.database), OldRows()) << i;
        EXPECT_NE(company.outcome, Outcome::Failed) << company.description.toStdString();
    }
    for (std::size_t i = 4; i < 6; ++i) {
        EXPECT_EQ(summary.companies[i].outcome, Outcome::NotAttempted) << i;
        EXPECT_EQ(summary.companies[i].description, "stopped by signal 15") << i;
        EXPECT_EQ(abankingRows(summary.companies[i].database), OldRows()) << i;
    }
    // Told and logged once each, the first company last: its end waited for nobody's.
    EXPECT_EQ(ended.size(), 6);
    EXPECT_EQ(ended.filter("QWKO50S0001").size(), 1);
    const std::vector<QJsonObject> log = LogLines(stateFolder());
    ASSERT_EQ(log.size(), 6u);
    EXPECT_NE(log.front()["database"].toString(), "QWKO50S0001");
    EXPECT_TRUE(bankdir::StoppedLine(summary).startsWith("stopped by signal 15: "))
        << bankdir::StoppedLine(summary).toStdString();
    EXPECT_TRUE(bankdir::StoppedLine(summary).endsWith(" 2 not attempted"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, UnattendedRunTest, testing::Values(1, 4),
                         [](const testing::TestParamInfo<int>& jobs) {
                             return QStringLiteral("Jobs%1").arg(jobs.param).toStdString();
                         });

}  // namespace
}  // namespace updatetest
