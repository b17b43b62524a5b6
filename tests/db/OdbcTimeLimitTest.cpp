// Time limits that the program keeps itself, for a server that stops answering: the test
// server's pooler is stopped (SIGSTOP), so it accepts connections and answers nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/FrozenPooler.h"
#include "support/TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString kDatabase = QStringLiteral("QWKO50DBLIMIT");
constexpr int kLimitSeconds = 2;
// The pooler stays stopped at most this long: a call that waited for it would take as long.
constexpr auto kFreezeAtMost = 60s;
// A generous bound for a call that kept its limit, far below kFreezeAtMost.
constexpr auto kWithinTheLimit = 4 * std::chrono::seconds(kLimitSeconds);

db::ConnectionPtr OpenConnection() {
    auto connection = std::make_shared<db::Connection>();
    connection->SetConnectionTimeout(kLimitSeconds);
    connection->SetCommandTimeout(kLimitSeconds);
    connection->SetCommandTimeoutName("CompanyTimeLimit");
    connection->SetCursorLocation(db::adUseClient);
    connection->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", kDatabase));
    return connection;
}

// How a piece of work that is expected to fail ended.
struct Timed {
    std::optional<db::Error> failure;
    Clock::duration took{};
};

Timed Time(const std::function<void()>& work) {
    Timed timed;
    const auto start = Clock::now();
    try {
        work();
    } catch (const db::Error& failure) {
        timed.failure = failure;
    }
    timed.took = Clock::now() - start;
    return timed;
}

class OdbcTimeLimit : public testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::createCompanyDatabase(kDatabase); }
    void SetUp() override {
        testsupport::runSql(kDatabase,
                            "DELETE FROM dbo.abanking; INSERT INTO dbo.abanking "
                            "(ba_no, ba_name) VALUES ('0040037', 'old'), ('0040038', "
                            "'old');");
    }
};

TEST_F(OdbcTimeLimit, ALoginWithoutAnAnswerFailsAtTheLoginTimeOutAsAnUnreachableServer) {
    testsupport::FrozenPooler frozen(kFreezeAtMost);
    const Timed login = Time([] { OpenConnection(); });
    frozen.resume();

    ASSERT_TRUE(login.failure);
    EXPECT_LT(login.took, kWithinTheLimit);
    const QString& description = login.failure->description();
    EXPECT_EQ(description, "Could not connect to server \"" + testsupport::serverHost() +
                               "\", database \"" + kDatabase +
                               "\": the login did not complete within 2 s (the login time-out).");
    EXPECT_EQ(login.failure->sqlState(), "HYT00");
    EXPECT_TRUE(db::IsServerUnreachable(*login.failure));
    // The abandoned attempt leaves nothing behind: the server, answering again, takes logins.
    EXPECT_NO_THROW(OpenConnection());
}

// A company's transaction that meets a frozen server at each kind of call: the call fails after
// its limit, the connection is closed for good, and the server rolls the transaction back when
// it sees the connection end (a commit that got no answer may or may not have been done).
TEST_F(OdbcTimeLimit, ACallWithoutAnAnswerFailsAfterItsLimitAndClosesTheConnection) {
    const struct {
        const char* call;
        const char* outcome;
        bool rolledBack;
        std::function<void(const db::ConnectionPtr&, db::Recordset&)> act;
    } cases[] = {
        {"running a statement", ", so the server rolls back the open transaction", true,
         [](const db::ConnectionPtr& connection, db::Recordset&) {
             connection->Execute("INSERT INTO abanking (ba_no) VALUES ('9990001')");
         }},
        {"reading rows", ", so the server rolls back the open transaction", true,
         [](const db::ConnectionPtr& connection, db::Recordset&) {
             db::Recordset rows;
             rows.Open("select * from abanking", connection, db::adOpenDynamic, db::adLockReadOnly);
         }},
        {"inserting rows", ", so the server rolls back the open transaction", true,
         [](const db::ConnectionPtr&, db::Recordset& table) {
             table.AddNew();
             table.SetField("BA_NO", db::Value(QStringLiteral("9990001")));
             table.Update();
         }},
        {"committing a transaction", ", so whether the transaction was committed is not known",
         false,
         [](const db::ConnectionPtr& connection, db::Recordset&) { connection->CommitTrans(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        SetUp();
        const db::ConnectionPtr connection = OpenConnection();
        db::Recordset table;
        table.Open("select * from abanking", connection, db::adOpenDynamic, db::adLockOptimistic);
        connection->BeginTrans();
        connection->Execute("DELETE FROM abanking");

        testsupport::FrozenPooler frozen(kFreezeAtMost);
        const Timed call = Time([&] { c.act(connection, table); });
        // Once closed, the connection refuses every call at once and gives up its transaction
        // without waiting.
        const Timed next = Time([&] { connection->Execute("select 1"); });
        const Timed abandon = Time([&] { connection->AbandonTrans(); });
        frozen.resume();

        ASSERT_TRUE(call.failure);
        EXPECT_LT(call.took, kWithinTheLimit);
        const QString expected = QStringLiteral(
                                     "The server did not answer within 2 s (CompanyTimeLimit) "
                                     "while %1 on server \"%2\", database \"%3\"; the connection "
                                     "was closed%4.")
                                     .arg(c.call, testsupport::serverHost(), kDatabase, c.outcome);
        EXPECT_EQ(call.failure->description(), expected);
        EXPECT_EQ(call.failure->sqlState(), "08S01");
        EXPECT_FALSE(db::IsTimeLimitExceeded(*call.failure));
        ASSERT_TRUE(next.failure);
        // A failed end of a transaction closes the connection itself.
        if (c.rolledBack)
            EXPECT_EQ(next.failure->description(), expected);
        else
            EXPECT_EQ(connection->State(), db::adStateClosed);
        EXPECT_LT(next.took, 1s);
        EXPECT_LT(abandon.took, 1s);

        // The transaction ended with the connection: its row locks are gone, so a delete of
        // the same rows on a new connection does not wait.
        const db::ConnectionPtr after = OpenConnection();
        after->BeginTrans();
        EXPECT_NO_THROW(after->Execute("DELETE FROM abanking"));
        after->RollbackTrans();
        if (c.rolledBack) {
            EXPECT_EQ(testsupport::abankingRows(kDatabase).size(), 2u);
        }
    }
}

}  // namespace
