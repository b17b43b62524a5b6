#include "StartupFixture.h"

#include <QDir>
#include <QFile>

#include "db/Recordset.h"
#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "support/TestServer.h"

namespace startuptest {

int RecordingMessageBox::show(const QString& text, int flags, const QString& title) {
    shown.push_back({text, flags, title});
    return bankdir::vbOK;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) {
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

QString shippedLoginSettings() {
    return QDir(testsupport::testDataPath(".")).absoluteFilePath("../../src/startup/logins.ini");
}

namespace {

void resetProgramVariables() {
    bankdir::ServerConnection.reset();
    bankdir::KeyConnection.reset();
    bankdir::CompanyConnection.reset();
    bankdir::UseBuiltInLogin = false;
    bankdir::NoScreenAdjust = false;
    bankdir::SystemCode.clear();
}

}  // namespace

void StartupTest::SetUp() {
    ASSERT_TRUE(programFolder_.isValid());
    ASSERT_TRUE(QDir(programFolder_.path()).mkdir("DATA"));
    ASSERT_TRUE(QFile::copy(shippedLoginSettings(), dataFolder() + "/logins.ini"));
    bankdir::SetProgramFolder(programFolder_.path());
    bankdir::SetMessageBoxService(&boxes_);
    resetProgramVariables();
}

void StartupTest::TearDown() {
    resetProgramVariables();
    bankdir::SetMessageBoxService(nullptr);
    bankdir::SetProgramFolder({});
}

QString StartupTest::dataFolder() const {
    return programFolder_.filePath("DATA");
}

void StartupTest::writeServerIni(const QByteArray& content) {
    QFile file(dataFolder() + "/Server.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString currentLogin(const db::ConnectionPtr& connection) {
    db::Recordset rows;
    rows.Open("select current_user as login_name", connection);
    return rows.Field("login_name").toText();
}

QByteArray serverNameLine() {
    return "ServerName=" + testsupport::serverHost().toLatin1() + "\r\n";
}

}  // namespace startuptest
