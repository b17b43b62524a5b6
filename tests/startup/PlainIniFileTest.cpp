/*
 * Tests PlainIniFile::read on login settings files. Values are kept exactly as written, with no
 * escapes, and outer double quotes are removed only when they enclose the whole value. Section and
 * key names match ignoring letter case. A malformed line throws db::Error 75 naming the file and
 * line; a missing file throws 53. The fixture writes each case to logins.ini in a temporary folder
 * of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "StartupFixture.h"
#include "db/Error.h"
#include "startup/PlainIniFile.h"

namespace {

using bankdir::PlainIniFile;
using startuptest::Utf16File;

// A login settings file as Windows Notepad saves "Unicode" text, CRLF line ends and all.
const QString kUnicodeLogins =
    QString::fromUtf8("[defaultlogin]\r\nlogin=KOS\r\nPassword=a\\b \xE5\xAF\x86\xE7\xA2\xBC\r\n");

// Writes content as the file logins.ini of a folder of its own.
class PlainIniFileTest : public testing::Test {
  protected:
    // EXPECT rather than ASSERT, because a GoogleTest ASSERT can only return from a void function;
    // the path is returned so read can take it in one expression.
    QString write(const QByteArray& content) {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path();
    }
    QString path() const { return folder_.filePath("logins.ini"); }

    // The description of the failure of reading the file.
    QString failure() const {
        try {
            PlainIniFile::read(path(), "login settings file");
        } catch (const db::Error& error) {
            // number_ is mutable so this const helper can record the error number. It keeps its
            // old value when read succeeds, and then the description returned is empty.
            number_ = error.number();
            return error.description();
        }
        return {};
    }

    QTemporaryDir folder_;
    mutable int number_ = 0;
};

struct ValueCase {
    const char* name;
    QByteArray content;
    const char* section;
    const char* key;
    QString expected;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class PlainIniValueTest : public PlainIniFileTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(PlainIniValueTest, KeepsTheValueAsWritten) {
    const ValueCase& c = GetParam();
    const PlainIniFile file = PlainIniFile::read(write(c.content), "login settings file");
    EXPECT_EQ(file.value(c.section, c.key), c.expected);
}

// Backslashes are never escapes. In BackslashInQuotesKept only the outer quotes go, and the
// backslash before the closing quote stays as the value's last character.
// QuotedValueKeepsInnerQuotes drops just the first and the last of its quotes, keeping the three
// inside. Outside quotes, semicolon, comma and hash are plain characters. A line is a comment only
// when it starts with ';' or '#' after blanks.
const ValueCase kValueCases[] = {
    {"BackslashKept", "[S]\nPassword=ab\\cd\n", "S", "Password", "ab\\cd"},
    {"BackslashLetterIsNoEscape", "[S]\nPassword=x\\ty\\n\n", "S", "Password", "x\\ty\\n"},
    {"BackslashInQuotesKept", "[S]\nPassword=\"\\\\srv\\a b\\\"\n", "S", "Password",
     "\\\\srv\\a b\\"},
    {"QuotesKeepSemicolonsAndCommas", "[S]\nPassword=\"a;b,c\"\n", "S", "Password", "a;b,c"},
    {"QuotesKeepOuterBlanks", "[S]\nPassword=\"  x \"\n", "S", "Password", "  x "},
    {"QuotedValueKeepsInnerQuotes", "[S]\nPassword=\"\"a\"b\"\"\n", "S", "Password", "\"a\"b\""},
    {"EmptyQuotes", "[S]\nPassword=\"\"\n", "S", "Password", ""},
    {"PlainValueKeepsEveryCharacter", "[S]\nPassword=a;b,c # d\"e\n", "S", "Password",
     "a;b,c # d\"e"},
    {"BlanksAndTabsAroundDropped", "[ S ]\n\t Login \t=  KOS \t\n", "S", "Login", "KOS"},
    {"CrLfLineEnds", "[S]\r\nLogin=KOS\r\nPassword=P\r\n", "S", "Password", "P"},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF[S]\nLogin=KOS\n", "S", "Login", "KOS"},
    {"NamesIgnoreLetterCase", "[defaultlogin]\nLOGIN=KOS\n", "DefaultLogin", "Login", "KOS"},
    {"ValueKeepsLetterCaseAndUtf8", "[S]\nPassword=aB\xE5\xAF\x86\xE7\xA2\xBC\n", "S", "Password",
     QString::fromUtf8("aB\xE5\xAF\x86\xE7\xA2\xBC")},
    {"ValueKeepsFurtherEquals", "[S]\nPassword=a=b\n", "S", "Password", "a=b"},
    {"FirstOfEqualSettingsCounts", "[S]\nLogin=A\nLogin=B\n", "S", "Login", "A"},
    {"SettingOfOtherSectionNotSeen", "[A]\nLogin=A\n[B]\nPassword=B\n", "B", "Login", ""},
    {"CommentsAndBlankLinesSkipped", "; c\n# c\n\n[S]\n  ; Login=X\nLogin=Y\n", "S", "Login", "Y"},
    {"Utf16LittleEndian", Utf16File(QStringConverter::Utf16LE, kUnicodeLogins), "DefaultLogin",
     "Password", QString::fromUtf8("a\\b \xE5\xAF\x86\xE7\xA2\xBC")},
    {"Utf16BigEndian", Utf16File(QStringConverter::Utf16BE, kUnicodeLogins), "DefaultLogin",
     "Password", QString::fromUtf8("a\\b \xE5\xAF\x86\xE7\xA2\xBC")},
    {"Utf16LoginOfTheSection", Utf16File(QStringConverter::Utf16LE, kUnicodeLogins), "DefaultLogin",
     "Login", "KOS"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainIniValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

struct MalformedCase {
    const char* name;
    QByteArray content;
    const char* line;     // "line N" of the message
    const char* problem;  // part of the message
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class PlainIniMalformedTest : public PlainIniFileTest,
                              public testing::WithParamInterface<MalformedCase> {};

TEST_P(PlainIniMalformedTest, IsAnErrorNamingFileAndLine) {
    const MalformedCase& c = GetParam();
    write(c.content);
    const QString description = failure();
    // Each malformed row puts the word secret into its bad line, so the last check shows the
    // message never quotes the offending text. The path is matched with native separators, as the
    // message writes it.
    EXPECT_EQ(number_, 75);
    EXPECT_TRUE(description.contains(QDir::toNativeSeparators(path())))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QString(", %1: ").arg(c.line))) << description.toStdString();
    EXPECT_TRUE(description.contains(c.problem)) << description.toStdString();
    EXPECT_FALSE(description.contains("secret")) << description.toStdString();
}

// A section line without its closing bracket is malformed even when every later line is fine, and
// a line starting with "=" is a setting without a name.
const MalformedCase kMalformedCases[] = {
    {"OpeningQuoteNotClosed", "[S]\nLogin=KOS\nPassword=\"secret\n", "line 3", "double quote"},
    {"QuoteClosedBeforeMoreText", "[S]\r\nPassword=\"secret\" x\r\n", "line 2", "double quote"},
    {"LoneQuote", "[S]\nPassword=\"\n", "line 2", "double quote"},
    {"SectionNotClosed", "\n[S\nLogin=KOS\n", "line 2", "\"]\""},
    {"LineOfNoKnownForm", "[S]\nsecret\n", "line 2", "name=value"},
    {"SettingWithoutName", "[S]\n=secret\n", "line 2", "no name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlainIniMalformedTest, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(PlainIniFileTest, MissingAndUnreadableFilesAreNamedAsSuch) {
    // failure() runs again for the failure message, so it must give the same text each time it is
    // called.
    EXPECT_TRUE(failure().endsWith("logins.ini is missing.")) << failure().toStdString();
    EXPECT_EQ(number_, 53);

    ASSERT_TRUE(QDir(folder_.path()).mkdir("logins.ini"));
    const QString notAFile = failure();
    EXPECT_EQ(number_, 75);
    EXPECT_TRUE(notAFile.contains("logins.ini is unreadable: it is not a regular file"))
        << notAFile.toStdString();

    ASSERT_TRUE(QDir(folder_.path()).rmdir("logins.ini"));
    // A FIFO must be refused by its type rather than opened: opening it for reading would wait for
    // a writer, and this test has no timeout to end it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_TRUE(failure().contains("is unreadable: it is not a regular file"))
        << failure().toStdString();
}

}  // namespace
