// Writes the bank directory fixture (4,000 rows) into one company database of the test server
// in four ways and prints rows per second for each:
//   row by row, autocommitted  - AddNew/Update, each insert its own transaction
//   row by row, one transaction - AddNew/Update inside BeginTrans/CommitTrans
//   batch, one transaction     - batch optimistic locking, one UpdateBatch
//   COPY                       - the server's own bulk load, the floor
// Run with the test server started (tests/server/server.sh start and its env).
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

#include "db/Connection.h"
#include "db/Recordset.h"
#include "support/Csv.h"
#include "support/TestServer.h"

namespace {

const QString kDatabase = QStringLiteral("QWKO50BENCH");
const QStringList kColumns = {"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"};

db::ConnectionPtr openCompany() {
    auto connection = std::make_shared<db::Connection>();
    connection->SetCommandTimeout(0);
    connection->SetCursorLocation(db::adUseClient);
    connection->Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", kDatabase));
    return connection;
}

void writeRows(const testsupport::CsvTable& rows, int lockType, bool inTransaction) {
    auto connection = openCompany();
    if (inTransaction) connection->BeginTrans();
    db::Recordset rs;
    rs.Open(" select *  from " + kDatabase + ".dbo.abanking", connection, db::adOpenDynamic,
            lockType);
    for (const testsupport::CsvRow& row : rows) {
        rs.AddNew();
        for (qsizetype c = 0; c < kColumns.size(); ++c) {
            const auto& cell = row[static_cast<std::size_t>(c)];
            rs.SetField(kColumns[c], cell ? db::Value(*cell) : db::Value(QString()));
        }
        rs.Update();
    }
    if (lockType == db::adLockBatchOptimistic) rs.UpdateBatch();
    rs.Close();
    if (inTransaction) connection->CommitTrans();
}

void measure(const char* name, std::size_t rowCount, const std::function<void()>& work) {
    testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;");
    QElapsedTimer timer;
    timer.start();
    work();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const auto written = testsupport::abankingRows(kDatabase).size();
    std::printf("%-30s %6zu rows %8.3f s %10.0f rows/s%s\n", name, rowCount, seconds,
                static_cast<double>(rowCount) / seconds,
                written == rowCount ? "" : "  (row count mismatch!)");
}

}  // namespace

int main() {
    testsupport::createCompanyDatabase(kDatabase);
    testsupport::CsvTable rows =
        testsupport::readCsvFile(testsupport::testDataPath("ABANKING.csv"));
    rows.erase(rows.begin());  // header
    const std::size_t n = rows.size();
    measure("row by row, autocommitted", n, [&] { writeRows(rows, db::adLockOptimistic, false); });
    measure("row by row, one transaction", n, [&] { writeRows(rows, db::adLockOptimistic, true); });
    measure("batch, one transaction", n, [&] { writeRows(rows, db::adLockBatchOptimistic, true); });
    testsupport::CsvTable withHeader = rows;
    withHeader.insert(withHeader.begin(), {"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"});
    measure("COPY (server bulk load)", n,
            [&] { testsupport::copyIn(kDatabase, "dbo.abanking", withHeader); });
    testsupport::dropDatabase(kDatabase);
    return 0;
}
