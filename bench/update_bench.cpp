// Replaces the bank directory of 20 company databases (or COMPANIES) on the test server, each
// holding an earlier directory, with the rows of a fixture of tests/data (FIXTURE;
// ABANKING.mdb, 4,000 rows, when there is none; e.g. ABANKING_large.mdb, 50,000 rows) and
// prints rows per second, the time per company and the process's peak memory for:
//   the program's run        - the start button's run through the real (off-screen) window,
//                              backups on, with where its time went, phase by phase; with
//                              --jobs N an unattended run with jobs 1 (and one with jobs N)
//   row by row, autocommitted - per company: open the source, delete, one insert per row
//   COPY                     - per company a delete and the server's own bulk load of the same
//                              rows (a new psql process each), the floor
// and ends with one line that says whether the program meets its goal for that case. The program
// and COPY take turns three times and are compared by their medians (row by row, which takes
// seconds, runs once): the speed of a shared machine drifts. Runs over
// more than 20 companies measure the program alone, over the first 20 and then over all.
// --delay-ms D puts a link with D ms each way between every client and the server (a proxy
// inside the benchmark); every way goes through it.
//
// Usage: update_bench [--delay-ms D] [--jobs N] [FIXTURE [COMPANIES]]
// Run with the test server started (see README: scripts/bench.sh).
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "db/Connection.h"
#include "db/Costs.h"
#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/MessageBox.h"
#include "support/DelayProxy.h"
#include "support/TestServer.h"
#include "ui/frmAdjustDB.h"
#include "update/SourceFile.h"
#include "update/UpdateRun.h"

namespace {

// Companies of a run that is compared with row by row and COPY; larger runs measure the
// program alone, for its time per company next to that at this many, and its peak memory.
constexpr int kComparedCompanies = 20;
const QStringList kColumns = {"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"};
// The program names its server by host alone, so the delaying proxy takes the server's port
// on an address of its own.
constexpr quint16 kServerPort = 5432;

// The goals, as times another way's time or absolute figures.
struct LinkGoal {
    double fasterThanRowByRow;                // at least
    double timesCopy;                         // at most, one company at a time
    std::optional<double> timesCopyWithJobs;  // below, with --jobs (COPY one at a time)
};
constexpr LinkGoal kLanGoal{10, 1.5, std::nullopt};
constexpr LinkGoal kDelayedLinkGoal{100, 2, 1};
constexpr double kGrowthPerCompany = 1.25;  // time per company at most this times that at 20
constexpr double kPeakMegabytes = 150;      // below

struct Arguments {
    int delayMs = 0;          // 0: the loopback as it is, a LAN
    std::optional<int> jobs;  // none: the window's run
    QString fixture = QStringLiteral("ABANKING.mdb");
    int companies = kComparedCompanies;
};

std::optional<int> positiveNumber(const QString& text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber && number > 0 ? std::optional(number) : std::nullopt;
}

std::optional<Arguments> parseArguments(QStringList arguments) {
    Arguments parsed;
    arguments.removeFirst();
    QStringList positional;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument != "--delay-ms" && argument != "--jobs") {
            positional << argument;
            continue;
        }
        const auto number =
            arguments.isEmpty() ? std::nullopt : positiveNumber(arguments.takeFirst());
        if (!number) return std::nullopt;
        if (argument == "--delay-ms")
            parsed.delayMs = *number;
        else
            parsed.jobs = number;
    }
    if (positional.size() > 2) return std::nullopt;
    if (!positional.isEmpty()) parsed.fixture = positional[0];
    if (positional.size() == 2) {
        const auto companies = positiveNumber(positional[1]);
        if (!companies) return std::nullopt;
        parsed.companies = *companies;
    }
    return parsed;
}

// The proxy's address: the server's 127.0.x.y moved to 127.1.x.y, so that benchmarks beside
// each other, each with a server of its own, do not meet.
QString proxyHost(const QString& serverHost) {
    QStringList octets = serverHost.split('.');
    if (octets.size() != 4 || octets[0] != "127" || octets[1] != "0")
        throw std::runtime_error("--delay-ms needs the test server on a 127.0.x.y address, not " +
                                 serverHost.toStdString());
    octets[1] = "1";
    return octets.join('.');
}

// Rounds of the compared ways.
constexpr int kRounds = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Check {
    QString text;
    bool met;
};

void printGoal(const QString& name, const std::vector<Check>& checks) {
    QStringList texts;
    bool met = true;
    for (const Check& check : checks) {
        texts << check.text;
        met = met && check.met;
    }
    std::printf("goal %s: %s: %s\n", qUtf8Printable(name), qUtf8Printable(texts.join(", ")),
                met ? "met" : "not met");
}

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
    std::printf("%-32s %7zu rows %8.3f s %10.0f rows/s %7.1f ms per company%s\n", name,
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
void rowByRow(const QString& mdbFile, int companies, const QString& serverHost) {
    for (int i = 1; i <= companies; ++i) {
        db::ConnectionPtr source;
        bankdir::OpenAccessCnn(mdbFile, source);
        auto company = std::make_shared<db::Connection>();
        company->SetCommandTimeout(0);
        company->SetCursorLocation(db::adUseClient);
        company->Open(
            testsupport::connectionString("KOS", "TRNPMVK", companyDatabase(i), serverHost));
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

// The companies that PCOMPANY lists, and so a run replaces: the first count.
void listCompanies(int count) {
    testsupport::CsvTable companyRows{{"cp_keyid", "cp_kind"}};
    for (int i = 1; i <= count; ++i)
        companyRows.push_back({QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "T"});
    testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
    testsupport::copyIn("QWKEYDBKO50", "PCOMPANY", companyRows);
}

// Seconds taken by the ways of a compared run.
struct ComparedTimes {
    double program;                         // one company at a time
    std::optional<double> programWithJobs;  // with jobs companies at once, when measured
    std::optional<int> jobs;
    double rowByRow;
    double copy;
};

// The ratios, and the goal line of the link.
void printComparison(const QString& link, const LinkGoal& goal, const ComparedTimes& times) {
    const double fasterThanRowByRow = times.rowByRow / times.program;
    const double timesCopy = times.program / times.copy;
    std::printf(
        "the program is %.1f times faster than row by row and takes %.2f times COPY's time\n",
        fasterThanRowByRow, timesCopy);
    std::vector<Check> checks{{QString::asprintf("%.1fx faster than row by row (>= %g)",
                                                 fasterThanRowByRow, goal.fasterThanRowByRow),
                               fasterThanRowByRow >= goal.fasterThanRowByRow},
                              {QString::asprintf("%.2fx COPY%s (<= %g)", timesCopy,
                                                 times.jobs ? " with jobs 1" : "", goal.timesCopy),
                               timesCopy <= goal.timesCopy}};
    if (times.programWithJobs) {
        const double withJobsTimesCopy = *times.programWithJobs / times.copy;
        std::printf("with jobs %d it takes %.2f times COPY's time\n", *times.jobs,
                    withJobsTimesCopy);
        if (goal.timesCopyWithJobs)
            checks.push_back({QString::asprintf("jobs %d %.2fx COPY (< %g)", *times.jobs,
                                                withJobsTimesCopy, *goal.timesCopyWithJobs),
                              withJobsTimesCopy < *goal.timesCopyWithJobs});
    }
    printGoal(link, checks);
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Arguments> arguments = parseArguments(app.arguments());
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: update_bench [--delay-ms D] [--jobs N] [FIXTURE [COMPANIES]]\n");
        return 2;
    }
    const int companies = arguments->companies;
    const bool compared = companies <= kComparedCompanies;

    // Every client reaches the server at linkHost: the server itself, or the delaying proxy.
    QString linkHost = testsupport::serverHost();
    std::optional<bench::DelayProxy> proxy;
    if (arguments->delayMs > 0) {
        try {
            linkHost = proxyHost(testsupport::serverHost());
            proxy.emplace(linkHost, testsupport::serverHost(), kServerPort,
                          std::chrono::milliseconds(arguments->delayMs));
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "update_bench: %s\n", error.what());
            return 2;
        }
    }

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
    ini.write("ServerName=" + linkHost.toLatin1() + "\r\n");
    ini.close();
    const QString mdbFile = programFolder.filePath("ABANKING.mdb");
    if (!QFile::copy(testsupport::testDataPath(arguments->fixture), mdbFile)) {
        std::fprintf(stderr, "update_bench: no fixture %s\n", qUtf8Printable(arguments->fixture));
        return 2;
    }

    for (int i = 1; i <= companies; ++i) testsupport::createCompanyDatabase(companyDatabase(i));

    const testsupport::CsvTable rows = sourceRows(mdbFile);
    const std::size_t rowsPerCompany = rows.size() - 1;
    std::printf("%s: %zu rows into each of %d companies", qUtf8Printable(arguments->fixture),
                rowsPerCompany, companies);
    if (proxy) std::printf(", through a link with %d ms each way", arguments->delayMs);
    std::printf("\n");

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

    // The program's run over the first count companies with jobs at once, or the window's run.
    const auto runProgram = [&](const QString& name, int count, std::optional<int> jobs,
                                bool showCosts = true) {
        listCompanies(count);
        const double seconds =
            measure(qUtf8Printable(name), count, previous, rowsPerCompany * count, [&] {
                db::RunCosts().Reset();
                const bankdir::RunSummary summary =
                    jobs ? bankdir::cmdBegin_Click(
                               window, bankdir::RunOptions{.unattended = true, .jobs = *jobs})
                         : bankdir::cmdBegin_Click(window);
                if (!summary.completed) std::printf("run did not complete\n");
            });
        if (showCosts) printCosts(count);
        return seconds;
    };

    if (!compared) {
        const double first = runProgram(QStringLiteral("the program's run, 20 companies"),
                                        kComparedCompanies, arguments->jobs);
        const double all =
            runProgram(QStringLiteral("the program's run"), companies, arguments->jobs);
        const double peak = peakMegabytes();
        std::printf("peak memory of the process: %.1f MB\n", peak);
        const double perCompany = all * 1000 / companies;
        const double perCompanyAt20 = first * 1000 / kComparedCompanies;
        printGoal(QStringLiteral("%1 companies").arg(companies),
                  {{QString::asprintf("%.1f ms per company (20 companies: %.1f ms, <= %.2fx)",
                                      perCompany, perCompanyAt20, kGrowthPerCompany),
                    perCompany <= kGrowthPerCompany * perCompanyAt20},
                   {QString::asprintf("peak memory %.1f MB (< %.0f)", peak, kPeakMegabytes),
                    peak < kPeakMegabytes}});
    } else {
        // The ways take turns, kRounds times, and are compared by their medians: the speed of
        // a shared machine drifts. Row by row, which takes seconds, runs once.
        const QString jobsName = QStringLiteral("the program's run, jobs %1");
        const QString copyHost = proxy ? linkHost : QString();
        const std::size_t expected = rowsPerCompany * companies;
        std::vector<double> program;
        std::vector<double> withJobs;
        std::vector<double> copy;
        for (int round = 1; round <= kRounds; ++round) {
            std::printf("round %d of %d\n", round, kRounds);
            const bool first = round == 1;
            program.push_back(arguments->jobs ? runProgram(jobsName.arg(1), companies, 1, first)
                                              : runProgram(QStringLiteral("the program's run"),
                                                           companies, {}, first));
            if (arguments->jobs > 1)
                withJobs.push_back(
                    runProgram(jobsName.arg(*arguments->jobs), companies, arguments->jobs, first));
            // psql over the server's own socket on the LAN, as the floor; over the link
            // otherwise.
            copy.push_back(measure("COPY (server bulk load)", companies, previous, expected, [&] {
                for (int i = 1; i <= companies; ++i) {
                    testsupport::runSql(companyDatabase(i), "DELETE FROM dbo.abanking;", copyHost);
                    testsupport::copyIn(companyDatabase(i), "dbo.abanking", rows, copyHost);
                }
            }));
        }
        std::printf("peak memory of the process: %.1f MB\n", peakMegabytes());
        const double rowByRowSeconds =
            measure("row by row, autocommitted", companies, previous, expected,
                    [&] { rowByRow(mdbFile, companies, linkHost); });
        std::optional<double> programWithJobs;
        if (!withJobs.empty()) programWithJobs = median(withJobs);
        const auto perCompany = [companies](double seconds) {
            return QString::number(seconds * 1000 / companies, 'f', 1);
        };
        QString medians = QStringLiteral("medians of %1 rounds: the program %2 ms per company")
                              .arg(kRounds)
                              .arg(perCompany(median(program)));
        if (programWithJobs)
            medians += QStringLiteral(" (jobs %1: %2 ms)")
                           .arg(*arguments->jobs)
                           .arg(perCompany(*programWithJobs));
        std::printf("%s, COPY %s ms\n", qUtf8Printable(medians),
                    qUtf8Printable(perCompany(median(copy))));
        printComparison(
            proxy ? QStringLiteral("%1 ms each way").arg(arguments->delayMs)
                  : QStringLiteral("LAN"),
            proxy ? kDelayedLinkGoal : kLanGoal,
            {median(program), programWithJobs, arguments->jobs, rowByRowSeconds, median(copy)});
    }

    bankdir::SetMessageBoxService(nullptr);
    for (int i = 1; i <= companies; ++i) testsupport::dropDatabase(companyDatabase(i));
    return 0;
}
