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
#include "support/Csv.h"
#include "support/TestServer.h"

namespace {

using testsupport::testDataPath;

QString connectionText(const QString& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// Opens the file as the program does and reads "select * from abanking".
db::Recordset readAbanking(const QString& path,
                           const QString& statement = "select * from abanking") {
    auto connection = std::make_shared<db::Connection>();
    connection->SetConnectionTimeout(30);
    connection->SetCommandTimeout(0);
    connection->SetCursorLocation(db::adUseClient);
    connection->Open(connectionText(path), {}, {}, -1);
    db::Recordset rows;
    rows.Open(statement, connection, db::adOpenUnspecified, db::adLockUnspecified);
    return rows;
}

// Everything the process writes to its standard output and error while it is alive.
class CapturedOutput {
  public:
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

    QByteArray text() {
        restore();
        std::rewind(file_);
        QFile captured;
        captured.open(file_, QIODevice::ReadOnly);
        return captured.readAll();
    }

  private:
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

TEST(AccessSession, FindsFieldsAndTablesWithoutRegardToLetterCaseOrBlanks) {
    db::Recordset rows =
        readAbanking(testDataPath("ABANKING.mdb"), "  SELECT   *\tFROM  [ABanking] ; ");
    EXPECT_EQ(rows.RecordCount(), 4000);
    EXPECT_EQ(rows.Field("ba_no").toText(), "0040037");
    EXPECT_EQ(rows.Field("Ba_Name").toText(), QStringLiteral("臺灣測試銀行營業部"));
}

TEST(AccessSession, ReadsAnEmptyTableWithItsColumns) {
    db::Recordset rows = readAbanking(testDataPath("ABANKING_empty.mdb"));
    EXPECT_EQ(rows.RecordCount(), 0);
    EXPECT_TRUE(rows.EndOfRows());
    EXPECT_EQ(rows.FieldNames(), QStringList({"BA_NO", "BA_NAME", "AT_ENAME", "AT_DCR", "AT_DOC"}));
}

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

TEST(AccessSession, IsReadOnlyAndAnswersOnlySelectAll) {
    auto connection = std::make_shared<db::Connection>();
    connection->Open(connectionText(testDataPath("ABANKING.mdb")));
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"execute", [&] { connection->Execute("delete from abanking"); }},
        {"transaction", [&] { connection->BeginTrans(); }},
        {"insert", [&] { connection->session().insert("abanking", {"BA_NO"}, {{"1"}}, 0); }},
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

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

const BadFile kBadFiles[] = {
    {"missing.mdb", [](const QString&) {}, "does not exist"},
    {"folder.mdb", [](const QString& path) { QDir().mkpath(path); }, "folder"},
    {"zero.mdb", [](const QString& path) { writeFile(path, {}); }, "empty"},
    {"random.mdb", [](const QString& path) { writeFile(path, randomBytes(64 * 4096)); },
     "not an Access database"},
    {"unknown_version.mdb",
     [](const QString& path) {
         QByteArray bytes = fixture("ABANKING_numeric.mdb");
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
};

class AccessBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(AccessBadFile, GivesAnErrorNamingTheFileAndPrintsNothing) {
    const BadFile& bad = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(bad.name);
    bad.make(path);

    QString description;
    CapturedOutput output;
    try {
        (void)readAbanking(path);
    } catch (const db::Error& error) {
        description = error.description();
    }
    EXPECT_EQ(output.text(), QByteArray());
    EXPECT_TRUE(description.contains(bad.name)) << description.toStdString();
    EXPECT_TRUE(description.contains(bad.expected)) << description.toStdString();
    EXPECT_FALSE(description.contains(folder.path())) << "the folder is no business of the message";
}

INSTANTIATE_TEST_SUITE_P(Files, AccessBadFile, testing::ValuesIn(kBadFiles), [](const auto& test) {
    return QString(test.param.name).replace('.', '_').toStdString();
});

}  // namespace
