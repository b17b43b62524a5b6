/*
 * Tests bankdir::GetIniValue, which finds one key in a settings file of a folder and gives its
 * value with ASCII letters upper-cased. It also tests IniFileProblem, which says why such a file
 * cannot be read, and the folder helpers. GetIniValueTest writes each row of kIniCases as the
 * bytes of a fresh Server.ini before the lookup runs. UnreadableIniTest puts a FIFO, a device
 * link, a folder or an oversized file in that place. It expects an empty value within 30 seconds
 * and a problem text naming the path and the reason.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "StartupFixture.h"
#include "startup/IniFile.h"
#include "startup/SettingsFile.h"

namespace {

using bankdir::GetIniValue;
using startuptest::Utf16File;

// Utf16File's result opens with a two-byte mark, which Utf16WithoutMarkIsNoText drops with mid(2).
// The texts given here are ASCII or Latin-1, so each character becomes one code unit.
QByteArray littleEndian(const char* text) {
    return Utf16File(QStringConverter::Utf16LE, QString::fromLatin1(text));
}

QByteArray bigEndian(const char* text) {
    return Utf16File(QStringConverter::Utf16BE, QString::fromLatin1(text));
}

// content holds the exact bytes of the file; expected is compared after reading it as Latin-1, one
// character per byte, so a byte above 0x7F stands for one letter.
struct IniCase {
    const char* name;
    QByteArray content;
    const char* key;
    const char* expected;
};

// Lets GoogleTest name a failing row by its name instead of dumping the whole struct with its
// QByteArray.
void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.name;
}

class GetIniValueTest : public testing::TestWithParam<IniCase> {
  protected:
    // A new QTemporaryDir for each row means no Server.ini of an earlier row is ever seen. A fatal
    // failure here skips the test body, and the QFile closes when SetUp returns, so the bytes are
    // on disk before the lookup.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QFile file(folder_.filePath("Server.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    QTemporaryDir folder_;
};

TEST_P(GetIniValueTest, FindsTheValue) {
    const IniCase& c = GetParam();
    EXPECT_EQ(GetIniValue(QString::fromLatin1(c.key), "Server.ini", folder_.path()),
              QString::fromLatin1(c.expected));
}

// A line naming [ServerName] whose "=" stands at equalsPosition.
QByteArray longLine(qsizetype equalsPosition) {
    // "[ServerName]" is 12 characters and the padding adds equalsPosition - 13 blanks, so "=" is
    // character number equalsPosition counting from 1. For 32767 there are 12 + 32754 = 32766
    // characters before it. equalsPosition must be at least 13.
    return "[ServerName]" + QByteArray(equalsPosition - 13, ' ') + "=x\r\n";
}

// Rules these rows pin down: the key matches ignoring letter case and outer blanks, and only
// spaces count as blanks. An empty value lets the search go on, while the first non-empty one
// wins. A section header or a comment line ends the search. An "=" at character 32767 is still
// found; one at 32768 hides its line and the ServerName line after it too. A mark is skipped only
// at the very start, and UTF-16 is read only when its mark opens the file.
const IniCase kIniCases[] = {
    {"ValueInUpperCase", "serverName=abc\r\n", "ServerName", "ABC"},
    {"KeyIgnoresCaseAndBlanks", "SERVERNAME=abc\r\n", "  servername ", "ABC"},
    {"BlankKeyFindsNothing", "=abc\r\n", "  ", ""},
    {"LeadingBlanksOfLineIgnored", "   ServerName=abc\r\n", "ServerName", "ABC"},
    {"BlanksAroundValueRemoved", "ServerName=   a b   \r\n", "ServerName", "A B"},
    {"BlankBeforeEqualsPreventsMatch", "ServerName = x\r\nServerName=y\r\n", "ServerName", "Y"},
    {"TabIsNoBlank", "\tServerName=x\r\n", "ServerName", ""},
    {"TabStaysInValue", "ServerName=\tx\t\r\n", "ServerName", "\tX\t"},
    {"LongerNameDoesNotMatch", "ServerNameX=abc\r\nServerName=def\r\n", "ServerName", "DEF"},
    {"BracketedNameMatches", "[ServerName]=abc\r\n", "ServerName", "ABC"},
    {"BlanksInsideBracketsTrimmed", "[ ServerName ]=abc\r\n", "ServerName", "ABC"},
    {"CloseBracketAloneEndsName", "ServerName]=abc\r\n", "ServerName", "ABC"},
    // The key need only occur somewhere in the left part when the name has its length.
    {"KeyOutsideBracketsOfSameLength", "[ABCDEFGHIJ]ServerName=abc\r\n", "ServerName", "ABC"},
    // "]" before "[": the name of the line before is kept.
    {"NameCarriedAcrossLines", "[ServerName]=\r\n]xServerName[=abc\r\n", "ServerName", "ABC"},
    {"CarriedNameOfOtherLength", "[Other]=\r\n]ServerName[=abc\r\n", "ServerName", ""},
    {"EmptyValueGoesOn", "ServerName=\r\nServerName=B\r\n", "ServerName", "B"},
    {"FirstValueWins", "ServerName=A\r\nServerName=B\r\n", "ServerName", "A"},
    {"BlankLinesHarmless", "\r\n   \r\n\r\nServerName=A\r\n", "ServerName", "A"},
    {"SectionHeaderEndsSearch", "[Server]\r\nServerName=A\r\n", "ServerName", ""},
    {"CommentEndsSearch", "UserId=u\r\n; comment\r\nServerName=A\r\n", "ServerName", ""},
    {"KeysAboveHeaderFound", "UserId=u\r\n[Server]\r\nServerName=A\r\n", "UserId", "U"},
    {"ValueKeepsFurtherEquals", "PassWord=a=b\r\n", "PassWord", "A=B"},
    {"LineFeedEndings", "UserId=u\nServerName=a\n", "ServerName", "A"},
    {"CarriageReturnNeverInValue", "ServerName=a\r\r\n", "ServerName", "A"},
    {"LoneCarriageReturnEndsLine", "UserId=u\rServerName=a", "ServerName", "A"},
    {"LastLineWithoutEnding", "ServerName=a", "ServerName", "A"},
    {"OnlyAsciiLettersChangeCase", "ServerName=\xe9t\xe9\r\n", "ServerName", "\xe9T\xe9"},
    {"EqualsAtLargestPosition", longLine(32767), "ServerName", "X"},
    {"EqualsBeyondLargestPosition", longLine(32768) + "ServerName=y\r\n", "ServerName", ""},
    {"EmptyFile", "", "ServerName", ""},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBFServerName=abc\r\n", "ServerName", "ABC"},
    {"ByteOrderMarkOnlyAtTheStart", "UserId=u\r\n\xEF\xBB\xBFServerName=abc\r\n", "ServerName", ""},
    // Saved as "Unicode" by Windows Notepad: UTF-16 with a byte-order mark, in either order.
    {"Utf16LittleEndian", littleEndian("UserId=u\r\nserverName=host\\inst\r\n"), "ServerName",
     "HOST\\INST"},
    {"Utf16BigEndian", bigEndian("servername=host\\inst\r\n"), "ServerName", "HOST\\INST"},
    {"Utf16LineFeeds", littleEndian("UserId=u\nPassWord=p\\w\n"), "PassWord", "P\\W"},
    {"Utf16OtherLettersKept", littleEndian("ServerName=\xe9t\xe9\r\n"), "ServerName", "\xe9T\xe9"},
    {"Utf16SectionHeaderEndsSearch", bigEndian("[Server]\r\nServerName=A\r\n"), "ServerName", ""},
    {"Utf16WithoutMarkIsNoText", littleEndian("ServerName=abc\r\n").mid(2), "ServerName", ""},
    // A second mark stays part of the first line, which then names no key.
    {"SecondMarkHidesTheFirstLine", "\xEF\xBB\xBF\xEF\xBB\xBFServerName=abc\r\nUserId=u\r\n",
     "ServerName", ""},
    {"SecondMarkKeepsLaterLines", "\xEF\xBB\xBF\xEF\xBB\xBFServerName=abc\r\nUserId=u\r\n",
     "UserId", "U"},
    {"SecondUtf16Mark", "\xFF\xFE" + littleEndian("ServerName=abc\r\n"), "ServerName", ""},
};

// The generator makes each row's name the test's suffix, as in
// Cases/GetIniValueTest.FindsTheValue/EmptyFile, so names must be unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GetIniValueTest, testing::ValuesIn(kIniCases),
                         [](const testing::TestParamInfo<IniCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(GetIniValue, MissingFileOrFolderGivesEmptyText) {
    QTemporaryDir folder;
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.path()), QString());
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.filePath("nowhere")), QString());
}

TEST(GetIniValue, FolderWithTrailingSeparatorNamesTheSameFile) {
    QTemporaryDir folder;
    QFile file(folder.filePath("Server.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ServerName=abc\r\n");
    file.close();
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.path() + "/"), "ABC");
}

// Writes content into file name of folder.
void writeFile(const QString& folder, const QString& name, const QByteArray& content) {
    // A failed ASSERT here returns only from this helper; GoogleTest marks the test failed, but
    // the caller goes on.
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// With one spelling on disk, the file is found whatever spelling the caller uses. With three, the
// first in code-unit order wins. "SERVER.INI" sorts before "Server.ini" because 'E' is below 'e',
// and both sort before "server.ini" because 'S' is below 's'. So UPPER comes back for either
// spelling asked for, and the chosen file is reported as no problem.
TEST(GetIniValue, FileNameIgnoresLetterCaseFirstSpellingInCharacterOrderWins) {
    QTemporaryDir folder;
    writeFile(folder.path(), "server.ini", "ServerName=lower\r\n");
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.path()), "LOWER");

    writeFile(folder.path(), "Server.ini", "ServerName=mixed\r\n");
    writeFile(folder.path(), "SERVER.INI", "ServerName=upper\r\n");
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.path()), "UPPER");
    EXPECT_EQ(GetIniValue("ServerName", "server.ini", folder.path()), "UPPER");
    EXPECT_EQ(bankdir::IniFileProblem("Server.ini", folder.path()), QString());
}

// Something that is not a small regular file in the place of Server.ini.
struct UnreadableCase {
    const char* name;
    // make builds the obstacle at the given path; problem is a fragment that the text of
    // IniFileProblem must contain.
    void (*make)(const QString& path);
    const char* problem;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

// A FIFO with no writer makes a plain open for reading wait forever, which is why the lookup below
// runs on a thread of its own.
void makeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// /dev/zero is a character device that never reaches end of file, so a reader that ignored the
// file type would never finish.
void linkToDevZero(const QString& path) {
    ASSERT_TRUE(QFile::link("/dev/zero", path));
}

void makeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkdir(path));
}

// resize pads the file with zero bytes to one byte past kLargestSettingsFile. The first line still
// holds a valid ServerName, so only the size can make the lookup fail.
void writeOversized(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ServerName=abc\r\n");
    ASSERT_TRUE(file.resize(bankdir::kLargestSettingsFile + 1));
}

class UnreadableIniTest : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableIniTest, GivesNoValuesWithoutBlockingAndSaysWhy) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Server.ini");
    GetParam().make(path);

    // launch::async puts the lookup on its own thread, so a blocked read shows as a timeout.
    // Capturing folder by reference holds because the future's destructor waits for the thread,
    // and value is destroyed before folder.
    auto value = std::async(std::launch::async, [&folder] {
        return GetIniValue("ServerName", "Server.ini", folder.path());
    });
    if (value.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let a reader stuck on the FIFO go, so that the test can end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        FAIL() << "reading Server.ini blocked";
    }
    EXPECT_EQ(value.get(), QString());

    // Unlike the lookup, IniFileProblem tells an unreadable file apart from a missing one. Its
    // text must contain the full path and the row's reason.
    const QString problem = bankdir::IniFileProblem("Server.ini", folder.path());
    EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(GetParam().problem)) << problem.toStdString();
}

const UnreadableCase kUnreadableCases[] = {
    {"Fifo", makeFifo, "is unreadable: it is not a regular file"},
    {"LinkToDevZero", linkToDevZero, "is unreadable: it is not a regular file"},
    {"Folder", makeFolder, "is unreadable: it is not a regular file"},
    {"LargerThanOneMebibyte", writeOversized, "is unreadable: it is larger than 1048576 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableIniTest, testing::ValuesIn(kUnreadableCases),
                         [](const testing::TestParamInfo<UnreadableCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

// The size limit is inclusive: a file of exactly kLargestSettingsFile bytes, zero-padded after its
// first line, is read and reported as no problem.
TEST(GetIniValue, FileOfExactlyTheLargestSizeIsRead) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Server.ini");
    writeFile(folder.path(), "Server.ini", "ServerName=abc\r\n");
    ASSERT_TRUE(QFile::resize(path, bankdir::kLargestSettingsFile));
    EXPECT_EQ(GetIniValue("ServerName", "Server.ini", folder.path()), "ABC");
    EXPECT_EQ(bankdir::IniFileProblem("Server.ini", folder.path()), QString());
}

// The installed program reads its settings through the link DATA -> /etc/abanking-update; what
// the operator must look at is the real file.
TEST(IniFileProblem, NamesTheRealFileBehindTheLinks) {
    QTemporaryDir root;
    const QDir top(root.path());
    ASSERT_TRUE(top.mkpath("etc/abanking-update/Server.ini") && top.mkdir("program"));
    ASSERT_TRUE(QFile::link(top.filePath("etc/abanking-update"), top.filePath("program/DATA")));
    // canonicalFilePath resolves every link, including any in the temporary folder's own path, so
    // the expected text matches the fully resolved path the report gives.
    const QString realFolder = QFileInfo(top.filePath("etc/abanking-update")).canonicalFilePath();

    // SettingsFolder finds DATA although "data" is asked for. The report names the resolved
    // folder, not the path through program/DATA.
    const QString problem = bankdir::IniFileProblem(
        "Server.ini", bankdir::SettingsFolder(top.filePath("program"), "data"));
    EXPECT_TRUE(problem.startsWith("The settings file " + realFolder +
                                   "/Server.ini is unreadable: it is not a regular file."))
        << problem.toStdString();

    // Once the folder gives way to a link to /dev/zero, the report also names the link's target in
    // parentheses. Here the linked folder is passed directly.
    ASSERT_TRUE(top.rmdir("etc/abanking-update/Server.ini"));
    ASSERT_TRUE(QFile::link("/dev/zero", top.filePath("etc/abanking-update/Server.ini")));
    EXPECT_TRUE(bankdir::IniFileProblem("Server.ini", top.filePath("program/DATA"))
                    .startsWith("The settings file " + realFolder +
                                "/Server.ini (a link to /dev/zero) is unreadable"));
}

TEST(IniFileProblem, MissingFileIsNoProblem) {
    QTemporaryDir folder;
    EXPECT_EQ(bankdir::IniFileProblem("Server.ini", folder.path()), QString());
}

// It removes a "/", and only one: "/opt/app//" keeps one, and the empty string stays empty.
TEST(StripTrailingBackslash, RemovesOneTrailingSeparator) {
    EXPECT_EQ(bankdir::StripTrailingBackslash("/opt/app/"), "/opt/app");
    EXPECT_EQ(bankdir::StripTrailingBackslash("/opt/app//"), "/opt/app/");
    EXPECT_EQ(bankdir::StripTrailingBackslash("/opt/app"), "/opt/app");
    EXPECT_EQ(bankdir::StripTrailingBackslash(""), "");
}

// The folder is matched ignoring letter case and returned in its spelling on disk. A trailing "/"
// on the program folder gives the same result.
TEST(SettingsFolder, FindsTheFolderWhateverItsLetterCase) {
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkdir("Data"));
    EXPECT_EQ(bankdir::SettingsFolder(program.path(), "DATA"), program.filePath("Data"));
    EXPECT_EQ(bankdir::SettingsFolder(program.path() + "/", "data"), program.filePath("Data"));

    // Whatever spelling a caller asks for, all reach the same folder.
    ASSERT_TRUE(QDir(program.path()).mkdir("data"));
    ASSERT_TRUE(QDir(program.path()).mkdir("DATA"));
    // As with file names, the first spelling in code-unit order wins: "DATA" sorts before "Data"
    // and "data".
    EXPECT_EQ(bankdir::SettingsFolder(program.path(), "DATA"), program.filePath("DATA"));
    EXPECT_EQ(bankdir::SettingsFolder(program.path(), "data"), program.filePath("DATA"));
}

TEST(SettingsFolder, MissingFolderKeepsTheGivenName) {
    QTemporaryDir program;
    EXPECT_EQ(bankdir::SettingsFolder(program.path(), "DATA"), program.filePath("DATA"));
}

// ProgramFolder defaults to a folder that exists. A chosen folder loses its trailing "/", and an
// empty choice brings the default back. The choice lasts beyond the call, so the test restores it
// for the tests that run after it in the same process.
TEST(ProgramFolder, CanBeChosenAndRestored) {
    const QString own = bankdir::ProgramFolder();
    EXPECT_TRUE(QFile::exists(own));
    bankdir::SetProgramFolder("/opt/app/");
    EXPECT_EQ(bankdir::ProgramFolder(), "/opt/app");
    bankdir::SetProgramFolder({});
    EXPECT_EQ(bankdir::ProgramFolder(), own);
}

}  // namespace
