// Replaces the bank directory of 20 company databases (or as many as the second argument says)
// on the test server, each holding an earlier directory, with the rows of a fixture of
// tests/data (the first argument; ABANKING.mdb, 4,000 rows, when there is none; e.g.
// ABANKING_large.mdb, 50,000 rows) and prints rows per second, the time per company and the
// process's peak memory for:
//   the program's run        - the start button's run through the real (off-screen) window,
//                              backups on, with where its time went, phase by phase
//   row by row, autocommitted - per company: open the source, delete, one insert per row
//   COPY                     - per company a delete and the server's own bulk load of the same
//                              rows (a new psql process each), the floor
// Run with the test server started (see README: scripts/bench.sh).
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "db/Connection.h"
#include "db/Costs.h"
#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/MessageBox.h"
#include "support/TestServer.h"
#include "ui/frmAdjustDB.h"
#include "update/SourceFile.h"
#include "update/UpdateRun.h"

namespace {

// Companies of a run that is compared with row by row and COPY; larger runs (the second
// argument) measure the program alone, for its time per company and its peak memory.
constexpr int kComparedCompanies = 20;
const QStringList kColumns = {"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"};

QString companyDatabase(int i) {
    return QStringLiteral("QWKO50B%1").arg(i, 3, 10, QLatin1Char('0'));
}

class YesToEverything : public bankdir::MessageBoxService {
  public:
    int show(const QString&, int flags, const QString&) override {
        return (flags & bankdir::vbYesNo) == bankdir::vbYesNo ? bankdir::vbYes : bankdir::vbOK;
    }
};

std::size_t totalRows(int companies) {
    std::size_t rows = 0;
    for (int i = 1; i <= companies; ++i)
        rows += testsupport::abankingRows(companyDatabase(i)).size();
    return rows;
}

// Every way starts from companies that hold a directory already (an earlier one), which it
// deletes, as a run finds them. Returns the seconds taken.
double measure(const char* name, int companies, const testsupport::CsvTable& previous,
               std::size_t expectedRows, const std::function<void()>& work) {
    for (int i = 1; i <= companies; ++i) {
        testsupport::runSql(companyDatabase(i), "DELETE FROM dbo.abanking;");
        testsupport::copyIn(companyDatabase(i), "dbo.abanking", previous);
    }
    QElapsedTimer timer;
    timer.start();
    work();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const std::size_t written = totalRows(companies);
    std::printf("%-28s %7zu rows %8.3f s %10.0f rows/s %7.1f ms per company%s\n", name,
                expectedRows, seconds, static_cast<double>(expectedRows) / seconds,
                seconds * 1000 / companies,
                written == expectedRows ? "" : "  (row count mismatch!)");
    return seconds;
}

// Where the program's run spent its time, per company and summed, and what it sent.
void printCosts(int companies) {
    const db::Costs& costs = db::RunCosts();
    std::int64_t accounted = 0;
    std::printf("  %-24s %10s %14s\n", "phase", "total ms", "per company ms");
    for (const auto& [phase, nanoseconds] : costs.Phases()) {
        accounted += nanoseconds;
        std::printf("  %-24s %10.1f %14.2f\n", qUtf8Printable(phase),
                    static_cast<double>(nanoseconds) / 1e6,
                    static_cast<double>(nanoseconds) / 1e6 / companies);
    }
    std::printf("  %-24s %10.1f %14.2f\n", "(phases summed)", static_cast<double>(accounted) / 1e6,
                static_cast<double>(accounted) / 1e6 / companies);
    std::printf("  statements %ld (%.1f per company), row fetches %ld (%.1f per company)\n",
                costs.statements.load(), static_cast<double>(costs.statements) / companies,
                costs.fetches.load(), static_cast<double>(costs.fetches) / companies);
}

// The replacement as a plain loop: the source read per company, an autocommitted delete,
// then one autocommitted insert per row.
void rowByRow(const QString& mdbFile, int companies) {
    for (int i = 1; i <= companies; ++i) {
        db::ConnectionPtr source;
        bankdir::OpenAccessCnn(mdbFile, source);
        auto company = std::make_shared<db::Connection>();
        company->SetCommandTimeout(0);
        company->SetCursorLocation(db::adUseClient);
        company->Open(testsupport::connectionString("KOS", "TRNPMVK", companyDatabase(i)));
        company->Execute(" Delete from " + companyDatabase(i) + ".dbo.abanking", -1);
        db::Recordset from;
        from.Open("select * from abanking", source, -1, -1, -1);
        db::Recordset to;
        to.Open(" select *  from " + companyDatabase(i) + ".dbo.abanking", company,
                db::adOpenDynamic, db::adLockOptimistic, -1);
        for (long row = 0; row < from.RecordCount(); ++row) {
            to.AddNew();
            for (const QString& column : kColumns) to.SetField(column, from.Field(column).toText());
            to.Update();
            from.MoveNext();
        }
    }
}

// The fixture's rows with a header, as COPY takes them.
testsupport::CsvTable sourceRows(const QString& mdbFile) {
    db::ConnectionPtr source;
    bankdir::OpenAccessCnn(mdbFile, source);
    db::Recordset from;
    from.Open("select * from abanking", source, -1, -1, -1);
    testsupport::CsvTable rows{{"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"}};
    for (long row = 0; row < from.RecordCount(); ++row) {
        testsupport::CsvRow values;
        for (const QString& column : kColumns) values.emplace_back(from.Field(column).toText());
        rows.push_back(std::move(values));
        from.MoveNext();
    }
    return rows;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir programFolder;
    // The run's backups and log go to a folder of the benchmark's own.
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()));
    QDir(programFolder.path()).mkdir("DATA");
    QFile::copy(
        QDir(testsupport::testDataPath(".")).absoluteFilePath("../../src/startup/logins.ini"),
        programFolder.filePath("DATA/logins.ini"));
    QFile ini(programFolder.filePath("DATA/Server.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("ServerName=" + testsupport::serverHost().toLatin1() + "\r\n");
    ini.close();
    const QString mdbFile = programFolder.filePath("ABANKING.mdb");
    const QString fixture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "ABANKING.mdb";
    const int companies = argc > 2 ? std::max(1, std::atoi(argv[2])) : kComparedCompanies;
    if (!QFile::copy(testsupport::testDataPath(fixture), mdbFile)) {
        std::fprintf(stderr, "update_bench: no fixture %s\n", qUtf8Printable(fixture));
        return 2;
    }

    testsupport::CsvTable companyRows{{"cp_keyid", "cp_kind"}};
    for (int i = 1; i <= companies; ++i) {
        testsupport::createCompanyDatabase(companyDatabase(i));
        companyRows.push_back({QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "T"});
    }
    testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
    testsupport::copyIn("QWKEYDBKO50", "PCOMPANY", companyRows);

    const testsupport::CsvTable rows = sourceRows(mdbFile);
    const std::size_t expected = (rows.size() - 1) * companies;
    std::printf("%s: %zu rows into each of %d companies\n", qUtf8Printable(fixture),
                rows.size() - 1, companies);

    bankdir::NoScreenAdjust = true;
    bankdir::SetProgramFolder(programFolder.path());
    YesToEverything boxes;
    bankdir::SetMessageBoxService(&boxes);
    bankdir::frmAdjustDB::Environment environment = bankdir::frmAdjustDB::Environment::current();
    environment.programFolder = programFolder.path();
    bankdir::frmAdjustDB window(environment);

    // The directory before this one: the same branches, every name changed.
    testsupport::CsvTable previous = rows;
    for (std::size_t row = 1; row < previous.size(); ++row) previous[row][1] = "old";

    const double program = measure("the program's run", companies, previous, expected, [&] {
        db::RunCosts().Reset();
        if (!bankdir::cmdBegin_Click(window).completed) std::printf("run did not complete\n");
    });
    printCosts(companies);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of the process: %.1f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024);
    if (companies <= kComparedCompanies) {
        const double rowByRowSeconds = measure("row by row, autocommitted", companies, previous,
                                               expected, [&] { rowByRow(mdbFile, companies); });
        const double copy = measure("COPY (server bulk load)", companies, previous, expected, [&] {
            for (int i = 1; i <= companies; ++i) {
                testsupport::runSql(companyDatabase(i), "DELETE FROM dbo.abanking;");
                testsupport::copyIn(companyDatabase(i), "dbo.abanking", rows);
            }
        });
        std::printf(
            "the program is %.1f times faster than row by row and takes %.2f times COPY's "
            "time\n",
            rowByRowSeconds / program, program / copy);
    }

    bankdir::SetMessageBoxService(nullptr);
    for (int i = 1; i <= companies; ++i) testsupport::dropDatabase(companyDatabase(i));
    return 0;
}
