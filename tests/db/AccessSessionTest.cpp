/*
 * Tests reading Access files through db::Connection and db::Recordset, opened as the program opens
 * them. It covers a bank directory compared with a CSV export, names matched without regard to
 * case, number columns, column kinds the reader cannot read, Access 97 code pages, refusal of
 * writes, and many broken files. readAbanking opens and queries a file, and CapturedOutput
 * redirects the process's standard output and error into a temporary file so a test can prove
 * nothing was printed. The broken files are written into a temporary folder from fixtures, most by
 * changing one field of a column descriptor.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/AccessTableDefinition.h"
#include "support/Csv.h"
#include "support/TestServer.h"

namespace {

using testsupport::testDataPath;

// Extra keys are appended after this text, so each must start with ';'.
QString connectionText(const QString& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// Opens the file as the program does, with extraKeys (";key=value...") after the connection
// string, and reads "select * from abanking".
db::Recordset readAbanking(const QString& path, const QString& statement = "select * from abanking",
                           const QString& extraKeys = {}) {
    auto connection = std::make_shared<db::Connection>();
    connection->SetConnectionTimeout(30);
    connection->SetCommandTimeout(0);
    connection->SetCursorLocation(db::adUseClient);
    connection->Open(connectionText(path) + extraKeys, {}, {}, -1);
    db::Recordset rows;
    rows.Open(statement, connection, db::adOpenUnspecified, db::adLockUnspecified);
    return rows;
}

// Everything the process writes to its standard output and error while it is alive.
class CapturedOutput {
  public:
    // stdio buffers are flushed first so earlier output is not caught. The real descriptors are
    // duplicated for restoring, then descriptors 1 and 2 are pointed at the temporary file, which
    // catches every write to them, not only those through C++ streams.
    CapturedOutput() {
        std::fflush(nullptr);
        file_ = std::tmpfile();
        savedOutput_ = dup(STDOUT_FILENO);
        savedError_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~CapturedOutput() {
        restore();
        std::fclose(file_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Restoring first flushes buffered output into the file and sends later test messages to the
    // real terminal. The QFile then reads from the rewound start.
    QByteArray text() {
        restore();
        std::rewind(file_);
        QFile captured;
        captured.open(file_, QIODevice::ReadOnly);
        return captured.readAll();
    }

  private:
    // Called by both text() and the destructor; setting the saved descriptors to -1 after closing
    // makes the second call do nothing.
    void restore() {
        if (savedOutput_ < 0) return;
        std::fflush(nullptr);
        dup2(savedOutput_, STDOUT_FILENO);
        dup2(savedError_, STDERR_FILENO);
        close(savedOutput_);
        close(savedError_);
        savedOutput_ = savedError_ = -1;
    }

    std::FILE* file_ = nullptr;
    int savedOutput_ = -1;
    int savedError_ = -1;
};

// The CSV's first line is the header, so 4001 lines mean 4000 rows. A missing CSV cell must be a
// null field and any other cell must match exactly. The loop advances the row index and the
// recordset together, ending past the last row.
TEST(AccessSession, ReadsTheBankDirectoryExactlyAsTheExpectedCsv) {
    const testsupport::CsvTable expected = testsupport::readCsvFile(testDataPath("ABANKING.csv"));
    ASSERT_EQ(expected.size(), 4001u);
    db::Recordset rows = readAbanking(testDataPath("ABANKING.mdb"));

    QStringList header;
    for (const auto& name : expected.front()) header << name.value_or(QString());
    EXPECT_EQ(rows.FieldNames(), header);
    ASSERT_EQ(rows.RecordCount(), 4000);
    rows.MoveFirst();
    for (std::size_t r = 1; r < expected.size(); ++r, rows.MoveNext()) {
        for (qsizetype c = 0; c < header.size(); ++c) {
            const db::Value value = rows.Field(header[c]);
            const auto& want = expected[r][static_cast<std::size_t>(c)];
            if (!want) {
                EXPECT_TRUE(value.isNull()) << "row " << r << " " << header[c].toStdString();
            } else {
                ASSERT_NE(value.text(), nullptr) << "row " << r << " " << header[c].toStdString();
                EXPECT_EQ(*value.text(), *want) << "row " << r << " " << header[c].toStdString();
            }
        }
    }
    EXPECT_TRUE(rows.EndOfRows());
}

// Blanks, a tab, brackets around the table, a trailing semicolon and mixed case still count as
// "select * from abanking".
TEST(AccessSession, FindsFieldsAndTablesWithoutRegardToLetterCaseOrBlanks) {
    db::Recordset rows =
        readAbanking(testDataPath("ABANKING.mdb"), "  SELECT   *\tFROM  [ABanking] ; ");
    EXPECT_EQ(rows.RecordCount(), 4000);
    EXPECT_EQ(rows.Field("ba_no").toText(), "0040037");
    EXPECT_EQ(rows.Field("Ba_Name").toText(), QStringLiteral("臺灣測試銀行營業部"));
}

// With no rows, the column names still come from the table definition.
TEST(AccessSession, ReadsAnEmptyTableWithItsColumns) {
    db::Recordset rows = readAbanking(testDataPath("ABANKING_empty.mdb"));
    EXPECT_EQ(rows.RecordCount(), 0);
    EXPECT_TRUE(rows.EndOfRows());
    EXPECT_EQ(rows.FieldNames(), QStringList({"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"}));
}

// BA_NO reads as an integer up to 2147483647, and AT_DOC as the exact stored double, 0.1 and -1e20
// included; a null stays null.
TEST(AccessSession, ReadsNumberColumnsAsNumbers) {
    db::Recordset rows = readAbanking(testDataPath("ABANKING_numeric.mdb"));
    const std::int64_t codes[] = {40037, 50012, 1234567, 2147483647, 7};
    const std::optional<double> docs[] = {12345.0, 2.5, 0.1, -1e20, std::nullopt};
    ASSERT_EQ(rows.RecordCount(), 5);
    for (std::size_t r = 0; r < 5; ++r, rows.MoveNext()) {
        const db::Value code = rows.Field("BA_NO");
        ASSERT_NE(code.integer(), nullptr) << "row " << r;
        EXPECT_EQ(*code.integer(), codes[r]);
        const db::Value doc = rows.Field("AT_DOC");
        if (docs[r]) {
            ASSERT_NE(doc.real(), nullptr) << "row " << r;
            EXPECT_EQ(*doc.real(), *docs[r]);  // exactly the stored double
        } else {
            EXPECT_TRUE(doc.isNull());
        }
    }
    rows.MoveFirst();
    EXPECT_EQ(rows.Field("AT_DCR").toText(), QStringLiteral("臺北市中正區"));
}

// Opening and reading succeed without the column; only asking for AT_DOC throws kNotFound with the
// column's name.
TEST(AccessSession, AMissingColumnIsNamedWhenAskedFor) {
    db::Recordset rows = readAbanking(testDataPath("ABANKING_missing_column.mdb"));
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.Field("AT_DCR").isNull(), false);
    try {
        (void)rows.Field("AT_DOC");
        FAIL() << "AT_DOC was found";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.number(), db::Error::kNotFound);
        EXPECT_TRUE(error.description().contains("AT_DOC")) << error.description().toStdString();
    }
}

// The five copied columns are followed by an OLE object, a 20,000-character memo, a single, a
// yes/no and a currency column.
TEST(AccessSession, AColumnOfAKindItCannotReadFailsOnlyWhenItsValuesAreRead) {
    // Row 3's memo is null. Every other memo starts with 備註 and the row number, padded with x to
    // 20,000 characters; for row 12, "備註12" has four characters, followed by 19,996 x. The
    // currency for row 3 shows as 37.5, and yes/no is True on even rows.
    const testsupport::CsvTable expected =
        testsupport::readCsvFile(testDataPath("ABANKING_extra_columns.csv"));
    db::Recordset rows = readAbanking(testDataPath("ABANKING_extra_columns.mdb"));
    QStringList header;
    for (const auto& name : expected.front()) header << name.value_or(QString());
    EXPECT_EQ(rows.FieldNames(),
              header + QStringList({"AT_LOGO", "AT_NOTE", "AT_RATE", "AT_OK", "AT_FEE"}));
    ASSERT_EQ(rows.RecordCount(), 20);
    for (int i = 1; i <= 20; ++i, rows.MoveNext()) {
        const auto& want = expected[static_cast<std::size_t>(i)];
        for (qsizetype c = 0; c < header.size(); ++c)
            EXPECT_EQ(rows.Field(header[c]).toText(),
                      want[static_cast<std::size_t>(c)].value_or(""))
                << "row " << i << " " << header[c].toStdString();
        const db::Value note = rows.Field("AT_NOTE");
        if (i == 3) {
            EXPECT_TRUE(note.isNull());
        } else {
            const QString start = QStringLiteral("備註") + QString::number(i);
            EXPECT_EQ(note.toText(), start + QString(20'000 - start.size(), u'x')) << "row " << i;
        }
        EXPECT_EQ(rows.Field("AT_RATE").toText(), QString::number(i) + ".1") << "row " << i;
        EXPECT_EQ(rows.Field("AT_OK").toText(), i % 2 == 0 ? "True" : "False") << "row " << i;
        EXPECT_EQ(rows.Field("AT_FEE").toText(), QString::number(i * 12.5)) << "row " << i;
        // The OLE column is found by its lower-case name but throws kUnsupported on every row,
        // with a message naming the file but not its folder.
        try {
            (void)rows.Field("at_logo");
            ADD_FAILURE() << "the OLE object of row " << i << " was read";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.number(), db::Error::kUnsupported);
            EXPECT_EQ(error.description(),
                      "The Access file ABANKING_extra_columns.mdb has column AT_LOGO of a kind "
                      "(type 11) that this reader does not read.");
        }
    }
}

// Access 97 keeps text in the Windows code page of the machine that wrote it: Big5 (950) unless
// the connection string names another, whatever the environment says.
TEST(AccessSession, ReadsAccess97TextInTheChosenCodePage) {
    // With no key, the file reads as Big5, the same as with 950; 1252 gives a Western reading of
    // the same bytes. The key's name and value are matched without regard to case and surrounding
    // blanks.
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"", "臺灣銀行X"},
        {";Jet3 Code Page=950", "臺灣銀行X"},
        {"; jet3 code page = 1252 ", "»OÆW»È¦æX"},
    };
    const QByteArray savedCharset = qgetenv("MDB_JET3_CHARSET");
    qputenv("MDB_JET3_CHARSET", "CP1252");  // libmdb's own setting must change nothing
    for (const auto& c : cases) {
        db::Recordset rows = readAbanking(testDataPath("jet3_big5.mdb"), "select * from Table1",
                                          QString::fromUtf8(c.keys));
        ASSERT_EQ(rows.RecordCount(), 2) << c.keys;
        // The checked values are on the second of the two rows.
        rows.MoveNext();
        EXPECT_EQ(rows.Field("A").toText(), "abcdefg") << c.keys;
        EXPECT_EQ(rows.Field("B").toText(), QString::fromUtf8(c.text)) << c.keys;
    }
    // Jet 4 text is Unicode: no code page applies.
    EXPECT_EQ(
        readAbanking(testDataPath("ABANKING.mdb"), "select * from abanking", ";Jet3 Code Page=1252")
            .Field("BA_NAME")
            .toText(),
        QStringLiteral("臺灣測試銀行營業部"));
    if (savedCharset.isNull())
        qunsetenv("MDB_JET3_CHARSET");
    else
        qputenv("MDB_JET3_CHARSET", savedCharset);
}

// Names, numbers no code page has, zero, negatives and trailing characters are refused with
// kBadArgument even for this Jet 4 file, with the value quoted in the description.
TEST(AccessSession, ACodePageThisSystemCannotReadIsRefusedOnOpening) {
    for (const char* codePage : {"Big5", "99999", "0", "-950", "950x"}) {
        try {
            (void)readAbanking(testDataPath("ABANKING.mdb"), "select * from abanking",
                               QStringLiteral(";Jet3 Code Page=") + codePage);
            ADD_FAILURE() << codePage << " was accepted";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.number(), db::Error::kBadArgument) << codePage;
            EXPECT_TRUE(error.description().contains(QStringLiteral("\"%1\"").arg(codePage)))
                << error.what();
            EXPECT_TRUE(error.description().contains("code page")) << error.what();
        }
    }
}

// Execute, BeginTrans and a session insert each throw kUnsupported mentioning read-only. A select
// naming columns is refused with a description naming the accepted "select * from" form.
TEST(AccessSession, IsReadOnlyAndAnswersOnlySelectAll) {
    auto connection = std::make_shared<db::Connection>();
    connection->Open(connectionText(testDataPath("ABANKING.mdb")));
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"execute", [&] { connection->Execute("delete from abanking"); }},
        {"transaction", [&] { connection->BeginTrans(); }},
        {"insert",
         [&] {
             connection->session().insert("abanking", {"BA_NO"}, {{"1"}}, 0,
                                          db::IdentityValues::FromServer, {});
         }},
    };
    for (const auto& [what, attempt] : refused) {
        try {
            attempt();
            ADD_FAILURE() << what << " was accepted";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.number(), db::Error::kUnsupported) << what;
            EXPECT_TRUE(error.description().contains("read-only")) << what;
        }
    }
    db::Recordset rows;
    try {
        rows.Open("select BA_NO from abanking", connection);
        ADD_FAILURE() << "a column list was accepted";
    } catch (const db::Error& error) {
        EXPECT_TRUE(error.description().contains("select * from")) << error.what();
    }
}

// A file that cannot be read fails with a description naming the file, on opening or on reading
// the rows, prints nothing and leaves the program running.
struct BadFile {
    const char* name;
    std::function<void(const QString& path)> make;  // writes the file (or folder) at path
    const char* expected;                           // part of the description
};

// EXPECT rather than ASSERT, since GoogleTest's ASSERT macros can only be used in functions
// returning void.
QByteArray fixture(const QString& name) {
    QFile file(testDataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The fixed seed makes random.mdb the same bytes on every run; each byte is the top eight bits of
// the state.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Writes the fixture with one field of one column descriptor of table abanking changed.
std::function<void(const QString&)> damagedDefinition(
    const char* fixtureName, int column, testsupport::AccessTableDefinition::Field field,
    int value) {
    // Captured by value because the lambda runs later, when the test builds the file. Column
    // indexes follow the table's order BA_NO, BA_NAME, AT_ENAME, AT_DCR, AT_DOC.
    return [=](const QString& path) {
        testsupport::AccessTableDefinition definition(fixture(fixtureName), "AT_DCR");
        definition.setField(column, field, value);
        writeFile(path, definition.bytes());
    };
}

using Descriptor = testsupport::AccessTableDefinition;
// Written as the Kind of AT_ENAME so that a variable-length text column claims to be yes/no.
constexpr int kYesNoKind = 0x01;

// Each name becomes the file name and must appear in the error; missing.mdb's maker writes
// nothing, so the file is absent. 300,000 bytes is no whole number of 4096-byte pages, and 100
// whole pages are still too few for the file.
const BadFile kBadFiles[] = {
    {"missing.mdb", [](const QString&) {}, "does not exist"},
    {"folder.mdb", [](const QString& path) { QDir().mkpath(path); }, "folder"},
    {"zero.mdb", [](const QString& path) { writeFile(path, {}); }, "empty"},
    {"random.mdb", [](const QString& path) { writeFile(path, randomBytes(64 * 4096)); },
     "not an Access database"},
    {"unknown_version.mdb",
     [](const QString& path) {
         QByteArray bytes = fixture("ABANKING_numeric.mdb");
         // 0x14 holds the format version, the same place header() in AccessFormatTest writes it.
         bytes[0x14] = '\x09';
         writeFile(path, bytes);
     },
     "format"},
    {"cut_mid_page.mdb",
     [](const QString& path) { writeFile(path, fixture("ABANKING.mdb").left(300'000)); },
     "truncated"},
    {"cut_at_page.mdb",
     [](const QString& path) { writeFile(path, fixture("ABANKING.mdb").left(100 * 4096)); },
     "truncated"},
    {"no_table.mdb", [](const QString& path) { writeFile(path, fixture("ABANKING_no_table.mdb")); },
     "no table named 'abanking'"},
    // One changed byte in the page map that makes libmdb itself crash.
    {"crashing_map.mdb",
     [](const QString& path) {
         QByteArray bytes = fixture("ABANKING_numeric.mdb");
         bytes[98359] = '\x59';
         writeFile(path, bytes);
     },
     "damaged"},
    // Column definitions that cannot be right: each would read every row wrong, quietly.
    {"repeated_value_place.mdb", damagedDefinition("ABANKING.mdb", 3, Descriptor::VariablePlace, 0),
     "table 'abanking', column 'AT_DCR' has the same variable-length value as column 'BA_NO'"},
    {"value_place_outside.mdb", damagedDefinition("ABANKING.mdb", 3, Descriptor::VariablePlace, 7),
     "column 'AT_DCR' has a place outside the row's 5 variable-length values"},
    {"repeated_number.mdb", damagedDefinition("ABANKING.mdb", 4, Descriptor::Number, 1),
     "the same number as column"},
    {"number_outside.mdb", damagedDefinition("ABANKING.mdb", 4, Descriptor::Number, 9),
     "a number outside the table's 5 columns"},
    {"repeated_row_place.mdb", damagedDefinition("ABANKING.mdb", 4, Descriptor::RowPlace, 2),
     "column 'AT_DOC' has the same place in the row as column 'AT_ENAME'"},
    {"row_place_outside.mdb", damagedDefinition("ABANKING.mdb", 4, Descriptor::RowPlace, 300),
     "column 'AT_DOC' has a place in the row outside"},
    {"yes_no_text.mdb", damagedDefinition("ABANKING.mdb", 2, Descriptor::Kind, kYesNoKind),
     "column 'AT_ENAME' has a variable length, which a Yes/No column cannot have"},
    {"odd_text_length.mdb", damagedDefinition("ABANKING.mdb", 1, Descriptor::Length, 121),
     "column 'BA_NAME' has a length of 121 bytes, which a Text column cannot have"},
    {"long_text.mdb", damagedDefinition("ABANKING.mdb", 1, Descriptor::Length, 1000),
     "a length of 1000 bytes"},
    {"empty_text.mdb", damagedDefinition("ABANKING.mdb", 0, Descriptor::Length, 0),
     "column 'BA_NO' has a length of 0 bytes"},
    {"overlapping_numbers.mdb",
     damagedDefinition("ABANKING_numeric.mdb", 4, Descriptor::FixedOffset, 2),
     "column 'AT_DOC' has bytes of the row as column 'BA_NO'"},
    {"number_past_row.mdb",
     damagedDefinition("ABANKING_numeric.mdb", 4, Descriptor::FixedOffset, 4090),
     "column 'AT_DOC' has a place in the row past the row's end"},
    {"wide_long_integer.mdb", damagedDefinition("ABANKING_numeric.mdb", 0, Descriptor::Length, 8),
     "a length of 8 bytes, which a Long Integer column cannot have"},
};

// Holds nothing; each instance gets one BadFile through GetParam.
class AccessBadFile : public testing::TestWithParam<BadFile> {};

// If reading does not throw, description stays empty and both contains checks fail, so silent
// success counts as a failure.
TEST_P(AccessBadFile, GivesAnErrorNamingTheFileAndPrintsNothing) {
    const BadFile& bad = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(bad.name);
    bad.make(path);

    QString description;
    // Capture starts after make, so only output from opening and reading the file is checked.
    CapturedOutput output;
    try {
        (void)readAbanking(path);
    } catch (const db::Error& error) {
        description = error.description();
    }
    // text() restores the real streams before any failure message is printed.
    EXPECT_EQ(output.text(), QByteArray());
    EXPECT_TRUE(description.contains(bad.name)) << description.toStdString();
    EXPECT_TRUE(description.contains(bad.expected)) << description.toStdString();
    EXPECT_FALSE(description.contains(folder.path())) << "the folder is no business of the message";
}

// GoogleTest names allow only letters, digits and underscores, so '.' in the file name becomes
// '_'.
INSTANTIATE_TEST_SUITE_P(Files, AccessBadFile, testing::ValuesIn(kBadFiles), [](const auto& test) {
    return QString(test.param.name).replace('.', '_').toStdString();
});

}  // namespace
