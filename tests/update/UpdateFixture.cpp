/*
 * Implements the UpdateTest fixture and the helpers the update tests share. SetUp makes one
 * QApplication per process, points XDG_STATE_HOME at a temporary folder, builds a program folder,
 * installs boxes_ as the message-box service and creates the frmAdjustDB window. TearDown undoes
 * these, restoring or unsetting XDG_STATE_HOME. Tests then choose a source file and companies,
 * call run (cmdBegin_Click on that window), and inspect results through LogLines, Entries,
 * ReadFile and Restore. WhyNoOtherUser and GiveToAnotherUser let ownership tests hand files to
 * user nobody, or skip when they cannot.
 */
#include "UpdateFixture.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <stdexcept>

#include "history/RunCounter.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "support/TestServer.h"
#include "update/RestoreRun.h"
#include "update/UnattendedRun.h"

namespace updatetest {

namespace {

void EnsureApplication() {
    // Only one QApplication may exist. The static object lives until the process ends, and argc
    // and argv are static because Qt needs them valid for the application's whole life.
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_update";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

}  // namespace

void UpdateTest::SetUp() {
    EnsureApplication();
    // Whether the variable was set is kept apart from its value, so TearDown can tell unset from
    // set to empty.
    stateHomeWasSet_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    savedStateHome_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome_.path()));
    programtest::MakeProgramFolder(programFolder_, programtest::ServerNameLine());
    programtest::ResetProgramVariables();
    bankdir::NoScreenAdjust = true;
    bankdir::SetProgramFolder(programFolder_.path());
    bankdir::SetMessageBoxService(&boxes_);
    bankdir::frmAdjustDB::Environment environment = bankdir::frmAdjustDB::Environment::current();
    environment.programFolder = programFolder_.path();
    // A no-op end and no waiting input keep the window from ending the test process or pausing for
    // a person.
    environment.endProgram = [] {};
    environment.userInputWaiting = [] { return false; };
    window_ = std::make_unique<bankdir::frmAdjustDB>(environment);
}

void UpdateTest::TearDown() {
    // The window goes first, before the program variables and the message-box service it may use
    // are reset.
    window_.reset();
    programtest::ResetProgramVariables();
    bankdir::SetMessageBoxService(nullptr);
    bankdir::SetProgramFolder({});
    if (stateHomeWasSet_)
        qputenv("XDG_STATE_HOME", savedStateHome_);
    else
        qunsetenv("XDG_STATE_HOME");
}

QString UpdateTest::stateFolder() const {
    // Matches the XDG_STATE_HOME set in SetUp. A test that points the variable elsewhere must
    // build its own path.
    return QDir(stateHome_.path()).filePath("abanking-update");
}

void UpdateTest::useSourceFile(const QString& fixture) {
    // QFile::copy does not overwrite, so a second call in one test fails here.
    ASSERT_TRUE(
        QFile::copy(testsupport::testDataPath(fixture), programFolder_.filePath("ABANKING.mdb")));
}

void UpdateTest::setCompanies(const std::vector<std::pair<QString, QString>>& companies) {
    testsupport::CsvTable rows{{"cp_keyid", "cp_kind"}};
    // The pairs are (kind, key) but the columns are cp_keyid then cp_kind, hence {key, kind}.
    for (const auto& [kind, key] : companies) rows.push_back({key, kind});
    // Emptied first, so the company list is exactly the one given.
    testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
    testsupport::copyIn("QWKEYDBKO50", "PCOMPANY", rows);
}

void UpdateTest::makeCompany(const QString& database, const testsupport::CsvTable& rows,
                             const QString& columnDefs) {
    testsupport::createCompanyDatabase(database, columnDefs);
    testsupport::CsvTable withHeader{{"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"}};
    // The first row carries the column names, followed by the given rows.
    withHeader.insert(withHeader.end(), rows.begin(), rows.end());
    testsupport::copyIn(database, "dbo.abanking", withHeader);
}

bankdir::RunSummary UpdateTest::run(const bankdir::RunOptions& options) {
    return bankdir::cmdBegin_Click(*window_, options);
}

testsupport::CsvTable ExpectedRows(const QString& csvFixture) {
    testsupport::CsvTable rows = testsupport::readCsvFile(testsupport::testDataPath(csvFixture));
    // Drops the CSV file's header row, leaving data rows only.
    rows.erase(rows.begin());
    return rows;
}

testsupport::CsvTable OldRows() {
    // The second row has nulls in the name and address, so tests see how nulls survive a run.
    return {{"9990001", "舊資料一", "Old One", "舊地址", "00-0000-0001"},
            {"9990002", std::nullopt, "Old Two", std::nullopt, "00-0000-0002"}};
}

testsupport::CsvTable NullsAsEmptyText(testsupport::CsvTable rows) {
    // Each missing cell becomes a present, empty-text QString.
    for (auto& row : rows)
        for (auto& cell : row)
            if (!cell) cell = QString();
    return rows;
}

QString PrintedLines(const bankdir::RunSummary& summary) {
    QString printed;
    for (const bankdir::CompanyResult& company : summary.companies)
        printed += bankdir::CompanyLine(company, summary.dryRun) + QLatin1Char('\n');
    return printed;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList RunFolderNames(const QString& backups) {
    QStringList names = Entries(backups);
    // The run counter file sits among the run folders and is removed, so only run folder names
    // remain.
    names.removeAll(bankdir::kRunCounterFile);
    return names;
}

std::vector<QJsonObject> LogLines(const QString& stateFolder) {
    QFile file(QDir(stateFolder).filePath("runs.log"));
    std::vector<QJsonObject> lines;
    // A log that does not exist yields no lines rather than a failure.
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

int Restore(const QString& runFolder, const std::optional<QString>& company, QString* printed,
            bool force) {
    // Cleared because the stream appends to printed.
    printed->clear();
    QTextStream out(printed);
    return bankdir::RunRestore({.runFolder = runFolder, .company = company, .force = force}, out);
}

QString WhyNoOtherUser() {
    // Only root can hand a file to another user.
    if (::geteuid() != 0) return QStringLiteral("files of another user can only be made as root");
    if (::getpwnam("nobody") == nullptr) return QStringLiteral("there is no user nobody");
    return {};
}

void GiveToAnotherUser(const QString& path) {
    const passwd* nobody = ::getpwnam("nobody");
    // lchown changes a symbolic link itself, not its target, so links can be given to nobody too.
    if (nobody == nullptr ||
        ::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to nobody");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Any short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

}  // namespace updatetest
