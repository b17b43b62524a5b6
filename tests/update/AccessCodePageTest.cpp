/*
 * Checks how AccessCodePage in Server.ini decides the code page used to read an Access 97 file's
 * text. Each case writes its Server.ini into a temporary program folder and opens the Jet 3 test
 * file with OpenAccessCnn. It then checks how the connection string ends, and either the error
 * status or column B of the first row. TearDown clears the program folder so later tests never see
 * the deleted folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <ostream>

#include "db/Recordset.h"
#include "program/ProgramFixture.h"
#include "startup/IniFile.h"
#include "support/TestServer.h"
#include "update/SourceFile.h"

// AccessCodePage in DATA/Server.ini chooses the code page of an Access 97 file's text.
namespace {

struct CodePageCase {
    const char* serverIni;
    const char* connectionEnd;  // how the Access connection string ends
    const char* text;           // the Big5 value of the file as read, or the start of the status
};

// Names each case in test output by its Server.ini text only.
void PrintTo(const CodePageCase& c, std::ostream* out) {
    *out << '"' << c.serverIni << '"';
}

class AccessCodePage : public testing::TestWithParam<CodePageCase> {
  protected:
    void TearDown() override { bankdir::SetProgramFolder({}); }
};

TEST_P(AccessCodePage, ReadsAccess97TextInTheCodePageOfServerIni) {
    const CodePageCase& c = GetParam();
    const QTemporaryDir folder;
    programtest::MakeProgramFolder(folder, c.serverIni);
    bankdir::SetProgramFolder(folder.path());
    const QString text = QString::fromUtf8(c.text);

    db::ConnectionPtr connection;
    const QString status =
        bankdir::OpenAccessCnn(testsupport::testDataPath("jet3_big5.mdb"), connection);

    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->ConnectionString().endsWith(c.connectionEnd))
        << connection->ConnectionString().toStdString();
    // Even when the code page is refused, the connection object exists, and only the status text
    // is compared.
    if (text.startsWith("OpenAccessCnn->")) {
        EXPECT_EQ(status, text);
        return;
    }
    // "0" is the status of a successful open.
    ASSERT_EQ(status, "0");
    db::Recordset rows;
    rows.Open("select * from Table1", connection);
    rows.MoveNext();
    EXPECT_EQ(rows.Field("B").toText(), text);
}

// The cases are: no setting gives no Jet3 Code Page part; the key matches whatever its letter
// case, and spaces around the number are dropped; an empty value counts as absent; 1252 reads the
// same file as different characters; a value holding ';' is upper-cased and braced, then refused.
INSTANTIATE_TEST_SUITE_P(
    Settings, AccessCodePage,
    testing::Values(
        CodePageCase{"", "Persist Security Info=False", "臺灣銀行X"},
        CodePageCase{"ServerName=x\r\nAccessCodePage=950\r\n", ";Jet3 Code Page=950", "臺灣銀行X"},
        CodePageCase{"accesscodepage= 1252 \n", ";Jet3 Code Page=1252", "»OÆW»È¦æX"},
        CodePageCase{"AccessCodePage=\n", "Persist Security Info=False", "臺灣銀行X"},
        CodePageCase{"AccessCodePage=big5;Data Source=x\n", ";Jet3 Code Page={BIG5;DATA SOURCE=X}",
                     "OpenAccessCnn->The code page \"BIG5;DATA SOURCE=X\" chosen for the text of "
                     "Access 97 files is not one this system can read; give a Windows code page "
                     "number such as 950."}));

}  // namespace
