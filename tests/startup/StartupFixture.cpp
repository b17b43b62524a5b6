/*
 * Implements the startup fixture and its helpers. ScopedEnvironment records whether a variable was
 * set and its value, then restores or unsets it on destruction. StartupTest::SetUp builds a
 * program folder, points the program's folder and message-box service at the fixture, and resets
 * program-wide variables. TearDown undoes these steps in reverse, so the next test starts from
 * defaults.
 */
#include "StartupFixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "support/TestServer.h"

namespace startuptest {

ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) {
    // earlier_ stays empty when the variable was unset, so the destructor unsets it rather than
    // leaving an empty value behind.
    if (qEnvironmentVariableIsSet(name)) earlier_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (earlier_) {
        qputenv(name_, *earlier_);
    } else {
        qunsetenv(name_);
    }
}

void StartupTest::SetUp() {
    programtest::MakeProgramFolder(programFolder_);
    bankdir::SetProgramFolder(programFolder_.path());
    bankdir::SetMessageBoxService(&boxes_);
    programtest::ResetProgramVariables();
}

void StartupTest::TearDown() {
    programtest::ResetProgramVariables();
    // The service is cleared before boxes_ is destroyed with the fixture.
    bankdir::SetMessageBoxService(nullptr);
    bankdir::SetProgramFolder({});
}

QString StartupTest::dataFolder() const {
    return programFolder_.filePath("DATA");
}

void StartupTest::writeServerIni(const QByteArray& content) {
    writeDataFile("Server.ini", content);
}

void StartupTest::writeDataFile(const QString& name, const QByteArray& content) {
    QFile file(dataFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails the assertion, so a test never goes on with a partial file.
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray Utf16File(QStringConverter::Encoding byteOrder, const QString& text) {
    // WriteBom puts the byte-order mark ahead of the encoded text.
    QStringEncoder encoder(byteOrder, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QString currentLogin(const db::ConnectionPtr& connection) {
    db::Recordset rows;
    rows.Open("select current_user as login_name", connection);
    return rows.Field("login_name").toText();
}

}  // namespace startuptest
