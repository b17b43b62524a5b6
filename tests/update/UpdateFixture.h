#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "program/ProgramFixture.h"
#include "support/Csv.h"
#include "ui/frmAdjustDB.h"
#include "update/UpdateRun.h"

namespace updatetest {

// A program folder of the test's own (DATA/logins.ini as shipped, DATA/Server.ini naming the
// test server), the main window loaded from it, the program-wide variables as at start-up, and a
// state folder of the test's own (XDG_STATE_HOME) for backups and the run log.
class UpdateTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a fixture of tests/data into the program folder as ABANKING.mdb.
    void useSourceFile(const QString& fixture);
    // Makes the company list of the key database (kind, key pairs).
    static void setCompanies(const std::vector<std::pair<QString, QString>>& companies);
    // A company database holding rows.
    static void makeCompany(const QString& database, const testsupport::CsvTable& rows,
                            const QString& columnDefs = {});
    bankdir::RunSummary run(const bankdir::RunOptions& options = {});
    // <state>/abanking-update of the test.
    [[nodiscard]] QString stateFolder() const;

    QTemporaryDir programFolder_;
    QTemporaryDir stateHome_;
    programtest::RecordingMessageBox boxes_;
    std::unique_ptr<bankdir::frmAdjustDB> window_;

  private:
    QByteArray savedStateHome_;
    bool stateHomeWasSet_ = false;
};

// The bank directory fixture's expected rows (header dropped).
testsupport::CsvTable ExpectedRows(const QString& csvFixture);
// A few rows standing for a company's previous directory.
testsupport::CsvTable OldRows();
// rows with every null turned into empty text, as the replacement writes them.
testsupport::CsvTable NullsAsEmptyText(testsupport::CsvTable rows);

// Each company's result line of summary, as an unattended run prints them, one after another.
QString PrintedLines(const bankdir::RunSummary& summary);

// The names in folder, links and hidden files included, in name order.
QStringList Entries(const QString& folder);
// The run folders of the backups folder backups: its entries but the run counter.
QStringList RunFolderNames(const QString& backups);
// The lines of <stateFolder>/runs.log, one JSON object each.
std::vector<QJsonObject> LogLines(const QString& stateFolder);
// Runs a restore of runFolder (every company, or only company); returns its exit status and sets
// printed to what it wrote on standard output.
int Restore(const QString& runFolder, const std::optional<QString>& company, QString* printed,
            bool force = false);

// Hands path (not a link's target) to the user nobody, as if another user had made it. Needs
// root; tests that use it skip otherwise.
void GiveToAnotherUser(const QString& path);
// Why a test that needs another user's files cannot run here; empty when it can.
QString WhyNoOtherUser();
// Writes bytes to path, replacing what was there.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace updatetest
