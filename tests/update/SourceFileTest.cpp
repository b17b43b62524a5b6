/*
 * Tests how the source Access file is found and opened. The cases cover the path built from the
 * program folder, a name search that ignores letter case and skips folders, and the settings and
 * status of OpenAccessCnn. Each test gets an empty temporary folder from the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "startup/IniFile.h"
#include "support/TestServer.h"
#include "update/SourceFile.h"

namespace {

using bankdir::FindSourceFile;
using bankdir::OpenAccessCnn;

class SourceFile : public testing::Test {
  protected:
    // The program folder is global state, so it is cleared after each test to keep it from
    // reaching later tests.
    void TearDown() override { bankdir::SetProgramFolder({}); }

    [[nodiscard]] QString inFolder(const QString& name) const {
        return folder_.path() + QDir::separator() + name;
    }
    void makeFile(const QString& name) const {
        QFile file(inFolder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    void copyFixture(const QString& fixture, const QString& path) const {
        ASSERT_TRUE(QFile::copy(testsupport::testDataPath(fixture), path));
    }

    QTemporaryDir folder_;
};

TEST_F(SourceFile, TheSourceLiesInTheProgramFolderWithoutADoubledSeparator) {
    const QString sep = QDir::separator();
    // A trailing separator, or the root folder itself, must not give a doubled separator; for
    // example, the root folder gives the separator followed by ABANKING.mdb.
    const std::pair<QString, QString> cases[] = {
        {sep + "opt" + sep + "tools", sep + "opt" + sep + "tools" + sep + "ABANKING.mdb"},
        {sep + "opt" + sep + "tools" + sep, sep + "opt" + sep + "tools" + sep + "ABANKING.mdb"},
        {sep, sep + "ABANKING.mdb"},  // the root folder
    };
    for (const auto& [programFolder, sourcePath] : cases) {
        bankdir::SetProgramFolder(programFolder);
        EXPECT_EQ(bankdir::SourceFilePath(bankdir::GetAppPath()), sourcePath)
            << programFolder.toStdString();
    }
}

TEST_F(SourceFile, CountsAFileOfThatNameInAnyLetterCaseButNeverAFolder) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::optional<QString> found;  // name of the file found, none when not found
    };
    const QString name = QStringLiteral("ABANKING.mdb");
    const Case cases[] = {
        {"nothing", [] {}, std::nullopt},
        {"the file", [&] { makeFile(name); }, name},
        {"a folder of that name", [&] { QDir(folder_.path()).mkdir(name); }, std::nullopt},
        {"a file nobody may read",
         [&] {
             makeFile(name);
             // With no permissions the file cannot be read, yet it is still expected to be found.
             QFile::setPermissions(inFolder(name), {});
         },
         name},
        {"another letter case", [&] { makeFile("abanking.MDB"); }, QStringLiteral("abanking.MDB")},
        {"a folder in that case beside a file in another",
         [&] {
             // The folder has the exact name, but the expected result is the file, whose name
             // differs only in case.
             QDir(folder_.path()).mkdir(name);
             makeFile("Abanking.mdb");
         },
         QStringLiteral("Abanking.mdb")},
        {"a similar name only", [&] { makeFile("ABANKING.mdb.bak"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // The folder is cleared and made again so that nothing from the previous case remains.
        ASSERT_TRUE(QDir(folder_.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder_.path()));
        c.make();
        const auto found = FindSourceFile(folder_.path());
        if (c.found)
            EXPECT_EQ(found, inFolder(*c.found)) << c.what;
        else
            EXPECT_EQ(found, std::nullopt) << c.what;
    }
}

TEST_F(SourceFile, OpensTheAccessFileWithTheSettingsOfTheSourceConnection) {
    const QString path = inFolder("ABANKING.mdb");
    copyFixture("ABANKING_numeric.mdb", path);
    // After the move only the connection variable owns this object. When the weak pointer expires,
    // OpenAccessCnn has let go of the connection it was given.
    auto previous = std::make_shared<db::Connection>();
    const std::weak_ptr<db::Connection> previousSeen = previous;
    db::ConnectionPtr connection = std::move(previous);

    // The status "0" means the file opened.
    EXPECT_EQ(OpenAccessCnn(path, connection), "0");
    EXPECT_TRUE(previousSeen.expired()) << "the connection held before was not released";
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->State(), db::adStateOpen);
    EXPECT_EQ(connection->ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                                  path + ";Persist Security Info=False");
    // A 30-second open limit, and a command limit of 0, which ADO treats as no limit.
    EXPECT_EQ(connection->ConnectionTimeout(), 30);
    EXPECT_EQ(connection->CommandTimeout(), 0);
    EXPECT_EQ(connection->CursorLocation(), db::adUseClient);
}

// Even on failure the caller gets a connection object, closed and with its connection string
// already set.
TEST_F(SourceFile, AFileThatCannotBeOpenedGivesATaggedStatusAndAnUnopenedConnection) {
    const QString missing = inFolder("ABANKING.mdb");
    db::ConnectionPtr connection;
    const QString status = OpenAccessCnn(missing, connection);
    EXPECT_TRUE(status.startsWith("OpenAccessCnn->")) << status.toStdString();
    EXPECT_TRUE(status.contains("ABANKING.mdb")) << status.toStdString();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->State(), db::adStateClosed);
    EXPECT_EQ(connection->ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                                  missing + ";Persist Security Info=False");

    // A file that exists but holds one byte is no database, and it still gives the tagged failure
    // status.
    makeFile("ABANKING.mdb");  // one byte: no database
    EXPECT_TRUE(OpenAccessCnn(missing, connection).startsWith("OpenAccessCnn->"));
}

TEST_F(SourceFile, AProgramFolderWithASemicolonStillReachesTheFile) {
    // The folder name contains a semicolon followed by a connection-string key. The open is still
    // expected to succeed, so the whole path must reach the provider as one value.
    const QString odd = inFolder("tools;Data Source=elsewhere");
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString path = odd + QDir::separator() + "ABANKING.mdb";
    copyFixture("ABANKING_empty.mdb", path);
    db::ConnectionPtr connection;
    EXPECT_EQ(OpenAccessCnn(path, connection), "0");
}

}  // namespace
