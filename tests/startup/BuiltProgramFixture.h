#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "support/Process.h"

namespace startuptest {

// The program as the build leaves it, beside its DATA folder.
inline const QString kBuiltProgram = QStringLiteral(ABANKING_PROGRAM);

// The user that tests run the program as when they need a user other than root: "nobody".
constexpr uid_t kOtherUserId = 65534;

// A copy of the built program in a program folder of the test's own, laid out as the package
// installs it: DATA is a link to a settings folder beside it, which holds the built logins.ini
// and a Server.ini naming the test server.
class BuiltProgramTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A start's environment: lock, runtime and state folders of the test's own, as on a desktop.
    [[nodiscard]] QProcessEnvironment environment() const;

    // Starts the program; it is ended, if need be, when the test ends. inChild runs in the new
    // process before the program starts.
    QProcess& start(const QStringList& arguments, const QProcessEnvironment& environment,
                    const std::function<void()>& inChild = {});
    QProcess& start(const QStringList& arguments) { return start(arguments, environment()); }
    // The same as user kOtherUserId (see shareWithOtherUser).
    QProcess& startAsOtherUser(const QStringList& arguments);

    // Runs the program to its end.
    testsupport::Finished run(const QStringList& arguments,
                              const QProcessEnvironment& environment) const;
    testsupport::Finished run(const QStringList& arguments) const {
        return run(arguments, environment());
    }

    // Waits (boundedly) until process holds the lock of user in folder.
    static bool waitForLock(const QProcess& process, const QString& folder, uid_t user);
    // The same for a start of this test's user with the test's lock folder.
    bool waitForLock(const QProcess& process) const;

    // Lets user kOtherUserId run the program: the program folder may be entered, and the lock,
    // runtime and state folders are that user's. Skips the test where it cannot be done.
    void shareWithOtherUser();

    // program and arguments run as user kOtherUserId, as a command line of "setpriv".
    static QStringList asOtherUser(const QString& program, const QStringList& arguments);

    [[nodiscard]] QString programPath() const;
    [[nodiscard]] QString programFolder() const;
    // The real settings folder that DATA links to, every link in its path resolved.
    [[nodiscard]] QString settingsFolder() const;

    QProcess& startProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment,
                           const std::function<void()>& inChild = {});

    QTemporaryDir folder_;  // program/ and settings/
    QTemporaryDir lockDir_;
    QTemporaryDir runtimeDir_;
    QTemporaryDir stateDir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace startuptest
