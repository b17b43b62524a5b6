#include "UpdateFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "support/TestServer.h"

namespace updatetest {

namespace {

void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_update";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

}  // namespace

void UpdateTest::SetUp() {
    EnsureApplication();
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
    environment.endProgram = [] {};
    environment.userInputWaiting = [] { return false; };
    window_ = std::make_unique<bankdir::frmAdjustDB>(environment);
}

void UpdateTest::TearDown() {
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
    return QDir(stateHome_.path()).filePath("abanking-update");
}

void UpdateTest::useSourceFile(const QString& fixture) {
    ASSERT_TRUE(
        QFile::copy(testsupport::testDataPath(fixture), programFolder_.filePath("ABANKING.mdb")));
}

void UpdateTest::setCompanies(const std::vector<std::pair<QString, QString>>& companies) {
    testsupport::CsvTable rows{{"cp_keyid", "cp_kind"}};
    for (const auto& [kind, key] : companies) rows.push_back({key, kind});
    testsupport::runSql("QWKEYDBKO50", "DELETE FROM PCOMPANY;");
    testsupport::copyIn("QWKEYDBKO50", "PCOMPANY", rows);
}

void UpdateTest::makeCompany(const QString& database, const testsupport::CsvTable& rows,
                             const QString& columnDefs) {
    testsupport::createCompanyDatabase(database, columnDefs);
    testsupport::CsvTable withHeader{{"ba_no", "ba_name", "at_ename", "at_dcr", "at_doc"}};
    withHeader.insert(withHeader.end(), rows.begin(), rows.end());
    testsupport::copyIn(database, "dbo.abanking", withHeader);
}

bankdir::RunSummary UpdateTest::run(const bankdir::RunOptions& options) {
    return bankdir::cmdBegin_Click(*window_, options);
}

testsupport::CsvTable ExpectedRows(const QString& csvFixture) {
    testsupport::CsvTable rows = testsupport::readCsvFile(testsupport::testDataPath(csvFixture));
    rows.erase(rows.begin());
    return rows;
}

testsupport::CsvTable OldRows() {
    return {{"9990001", "舊資料一", "Old One", "舊地址", "00-0000-0001"},
            {"9990002", std::nullopt, "Old Two", std::nullopt, "00-0000-0002"}};
}

testsupport::CsvTable NullsAsEmptyText(testsupport::CsvTable rows) {
    for (auto& row : rows)
        for (auto& cell : row)
            if (!cell) cell = QString();
    return rows;
}

}  // namespace updatetest
