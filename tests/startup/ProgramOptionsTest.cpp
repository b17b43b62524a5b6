/*
 * Tests ParseProgramOptions, which turns the command line into one Action with its flags and a
 * text. It also tests FinishWithoutRunning, which prints that text for help, version and refusal
 * and returns the exit status. Each row of kOptionsCases names the expected action and a fragment
 * its text must contain. Run rows also derive every flag from the arguments, so a new flag needs
 * both rows and a check in ReadsTheCommandLine.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "startup/ProgramOptions.h"

namespace {

using bankdir::ProgramOptions;
using Action = ProgramOptions::Action;

struct OptionsCase {
    const char* name;
    QStringList arguments;  // after the program name
    Action action;
    bool unattended;
    const char* text;  // in the text of the action; empty for Run
};

void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ProgramOptionsTest, ReadsTheCommandLine) {
    const OptionsCase& c = GetParam();
    const ProgramOptions options =
        bankdir::ParseProgramOptions(QStringList{QStringLiteral("abanking-update")} + c.arguments);
    EXPECT_EQ(options.action, c.action);
    // For Run each flag must follow from the words alone: dry run, force and a large change only
    // when named, and backup unless --no-backup. A company is set only with --company, and jobs is
    // 1 unless --jobs appears, so every Run row with --jobs must give its number right after it.
    if (c.action == Action::Run) {
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.dryRun, c.arguments.contains("--dry-run"));
        EXPECT_EQ(options.backup, !c.arguments.contains("--no-backup"));
        EXPECT_EQ(options.company.has_value(), c.arguments.contains("--company"));
        EXPECT_EQ(options.force, c.arguments.contains("--force"));
        EXPECT_EQ(options.allowLargeChange, c.arguments.contains("--allow-large-change"));
        const qsizetype jobs = c.arguments.indexOf("--jobs");
        EXPECT_EQ(options.jobs, jobs < 0 ? 1 : c.arguments[jobs + 1].toInt());
    }
    EXPECT_TRUE(options.text.contains(QString::fromUtf8(c.text))) << options.text.toStdString();
    // contains("") is true for any text, so for an empty fragment only this check makes the text
    // empty too; a Run must leave no text at all.
    EXPECT_EQ(options.text.isEmpty(), *c.text == '\0') << options.text.toStdString();
}

// --dry-run and --restore imply unattended. --jobs takes a whole number 1 to 16 and goes only with
// --unattended or --dry-run. --force and --company go only with --restore, and --list-runs stands
// alone. --help wins over running switches but not over an unknown option. Unknown options are
// reported up to any "=", once each and in the order typed, so "--bogus=1", "-x", "--bogus" give
// "--bogus", "-x".
const OptionsCase kOptionsCases[] = {
    {"NoArguments", {}, Action::Run, false, ""},
    {"Unattended", {"--unattended"}, Action::Run, true, ""},
    // Old switches and other plain words are left for SplitCommandLine, wherever they stand.
    {"OldSwitchesStay", {"/XY", "abc", "/a/b", "//"}, Action::Run, false, ""},
    {"OldSwitchBesideUnattended", {"/XY", "--unattended", "/Z"}, Action::Run, true, ""},
    {"AfterDoubleDashNothingIsAnOption", {"--", "--bogus", "-x"}, Action::Run, false, ""},
    {"Help", {"--help"}, Action::PrintHelp, false, "Usage: abanking-update [options]"},
    {"HelpShort", {"-h"}, Action::PrintHelp, false, "--unattended"},
    {"HelpWinsOverRunning",
     {"/KO", "--unattended", "--help"},
     Action::PrintHelp,
     false,
     "/SYSTEMCODE"},
    {"Version", {"--version"}, Action::PrintVersion, false, "abanking-update "},
    {"VersionShort", {"-v"}, Action::PrintVersion, false, "abanking-update "},
    {"UnknownLongOption", {"--dry-runs"}, Action::Refuse, false, "Unknown option \"--dry-runs\"."},
    // A preview and a restore run without a person.
    {"DryRunIsUnattended", {"--dry-run"}, Action::Run, true, ""},
    {"NoBackupWithUnattended", {"--unattended", "--no-backup"}, Action::Run, true, ""},
    {"JobsWithUnattended", {"--unattended", "--jobs", "4"}, Action::Run, true, ""},
    {"JobsWithDryRun", {"--dry-run", "--jobs", "16"}, Action::Run, true, ""},
    {"JobsNotForTheWindow", {"--jobs", "2"}, Action::Refuse, false, "--jobs goes with"},
    {"JobsNotForARestore", {"--restore", "x", "--jobs", "2"}, Action::Refuse, false, "--jobs"},
    {"JobsAtLeastOne",
     {"--unattended", "--jobs", "0"},
     Action::Refuse,
     false,
     "1 to 16, not \"0\""},
    {"JobsAtMostSixteen", {"--unattended", "--jobs", "17"}, Action::Refuse, false, "not \"17\""},
    {"JobsAWholeNumber", {"--unattended", "--jobs", "2.5"}, Action::Refuse, false, "not \"2.5\""},
    {"JobsANumber", {"--unattended", "--jobs", "all"}, Action::Refuse, false, "not \"all\""},
    {"JobsNeedsANumber", {"--unattended", "--jobs"}, Action::Refuse, false, "jobs"},
    {"RestoreIsUnattended", {"--restore", "20261213-040506"}, Action::Run, true, ""},
    {"RestoreOneCompany",
     {"--restore", "/tmp/run", "--company", "QWKO500001"},
     Action::Run,
     true,
     ""},
    {"RestoreNeedsAFolder", {"--restore"}, Action::Refuse, false, "restore"},
    {"RestoreNeedsANonEmptyFolder",
     {"--restore", ""},
     Action::Refuse,
     false,
     "--restore needs the name or path of a run folder"},
    {"RestoreForced", {"--restore", "20261213-040506", "--force"}, Action::Run, true, ""},
    {"ForceOnlyWithRestore", {"--unattended", "--force"}, Action::Refuse, false, "--force"},
    {"ListRuns", {"--list-runs"}, Action::ListRuns, false, ""},
    {"ListRunsAlone", {"--list-runs", "--unattended"}, Action::Refuse, false, "--list-runs"},
    {"ListRunsIsNoRestore",
     {"--list-runs", "--restore", "x"},
     Action::Refuse,
     false,
     "--list-runs"},
    {"AllowLargeChangeUnattended", {"--unattended", "--allow-large-change"}, Action::Run, true, ""},
    {"AllowLargeChangeInAPreview", {"--dry-run", "--allow-large-change"}, Action::Run, true, ""},
    // The window asks about each such company instead.
    {"AllowLargeChangeNotForTheWindow",
     {"--allow-large-change"},
     Action::Refuse,
     false,
     "--allow-large-change goes with"},
    {"AllowLargeChangeNotForARestore",
     {"--restore", "x", "--allow-large-change"},
     Action::Refuse,
     false,
     "--allow-large-change"},
    {"HelpNamesAllowLargeChange", {"--help"}, Action::PrintHelp, false, "--allow-large-change"},
    {"NoBackupOnlyUnattended", {"--no-backup"}, Action::Refuse, false, "--no-backup"},
    {"CompanyOnlyWithRestore", {"--company", "QWKO500001"}, Action::Refuse, false, "--restore"},
    {"RestoreIsNoPreview", {"--restore", "x", "--dry-run"}, Action::Refuse, false, "--dry-run"},
    {"UnknownWordAfterOneDash",
     {"-platform", "xcb"},
     Action::Refuse,
     false,
     "Unknown option \"-platform\"."},
    {"UnknownOptionBesideHelp", {"--help", "--bogus"}, Action::Refuse, false, "\"--bogus\""},
    {"UnknownOptionsAsTyped",
     {"--bogus=1", "-x", "--unattended", "--bogus"},
     Action::Refuse,
     false,
     "Unknown options \"--bogus\", \"-x\"."},
    {"UnknownOptionEscaped", {"--\x1b[2J"}, Action::Refuse, false, "\"--\\u{1b}[2J\""},
    {"ValueForAFlag", {"--unattended=yes"}, Action::Refuse, false, "--unattended"},
    {"RefusalPointsToHelp", {"--bogus"}, Action::Refuse, false, "abanking-update --help"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramOptionsTest, testing::ValuesIn(kOptionsCases),
                         [](const testing::TestParamInfo<OptionsCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(ProgramOptions, VersionIsTheProgramsNameAndVersionNumber) {
    // The version must be at least two dot-separated numbers after the name and one blank:
    // "abanking-update 1.2" passes, "abanking-update 1" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^abanking-update \\d+(\\.\\d+)+$"))
                    .match(bankdir::ProgramNameAndVersion())
                    .hasMatch())
        << bankdir::ProgramNameAndVersion().toStdString();
}

struct FinishCase {
    const char* name;
    Action action;
    int status;
    bool toStandardError;
};

void PrintTo(const FinishCase& c, std::ostream* out) {
    *out << c.name;
}

class FinishWithoutRunningTest : public testing::TestWithParam<FinishCase> {};

TEST_P(FinishWithoutRunningTest, PrintsWhereTheActionBelongsAndGivesItsStatus) {
    const FinishCase& c = GetParam();
    ProgramOptions options;
    options.action = c.action;
    options.text = QStringLiteral("the text");
    // Both streams are captured before the call, so the test can check that the text went to
    // exactly one of them with one newline added.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = bankdir::FinishWithoutRunning(options);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(c.toStandardError ? err : out, "the text\n");
    EXPECT_EQ(c.toStandardError ? out : err, "");
}

// Help and version go to standard output with status 0; a refusal goes to standard error with
// status 2.
const FinishCase kFinishCases[] = {
    {"Help", Action::PrintHelp, 0, false},
    {"Version", Action::PrintVersion, 0, false},
    {"Refusal", Action::Refuse, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FinishWithoutRunningTest, testing::ValuesIn(kFinishCases),
                         [](const testing::TestParamInfo<FinishCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
