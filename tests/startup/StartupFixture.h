#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "db/Connection.h"
#include "startup/MessageBox.h"

namespace startuptest {

// Answers every message box with its first button and keeps what it showed.
class RecordingMessageBox : public bankdir::MessageBoxService {
  public:
    struct Shown {
        QString text;
        int flags;
        QString title;
    };
    int show(const QString& text, int flags, const QString& title) override;
    std::vector<Shown> shown;
};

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

// The shipped login settings file in the source tree.
QString shippedLoginSettings();

// A program folder of the test's own holding DATA/logins.ini as shipped; the program-wide
// variables start as at program start and message boxes are recorded.
class StartupTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes DATA/Server.ini with content.
    void writeServerIni(const QByteArray& content);
    QString dataFolder() const;

    QTemporaryDir programFolder_;
    RecordingMessageBox boxes_;
};

// The login the server sees on connection.
QString currentLogin(const db::ConnectionPtr& connection);

// "ServerName=<test server>" and a line end.
QByteArray serverNameLine();

}  // namespace startuptest
