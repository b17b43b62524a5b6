#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QTemporaryDir>
#include <optional>

#include "db/Connection.h"
#include "program/ProgramFixture.h"

namespace startuptest {

// Sets an environment variable for its lifetime, then puts back the earlier state.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> earlier_;
};

// A program folder of the test's own holding DATA/logins.ini as shipped; the program-wide
// variables start as at program start and message boxes are recorded.
class StartupTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes DATA/Server.ini with content.
    void writeServerIni(const QByteArray& content);
    // Writes the file name of DATA with content, replacing it if it exists.
    void writeDataFile(const QString& name, const QByteArray& content);
    QString dataFolder() const;

    QTemporaryDir programFolder_;
    programtest::RecordingMessageBox boxes_;
};

// text as a file in UTF-16 of the given byte order, starting with its byte-order mark, as
// Windows Notepad saves "Unicode" text.
QByteArray Utf16File(QStringConverter::Encoding byteOrder, const QString& text);

// The login the server sees on connection.
QString currentLogin(const db::ConnectionPtr& connection);

using programtest::ServerNameLine;

}  // namespace startuptest
