/*
 * Gives the history tests a fixture that points XDG_STATE_HOME at a temporary folder owned by each
 * test. It also gives a helper that turns Qt's permission flags into octal mode bits for
 * comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace historytest {

// XDG_STATE_HOME set to a folder of the test's own, restored afterwards.
class StateFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // qgetenv returns an empty value both when the variable is unset and when it is empty, so
        // wasSet_ records which case applied.
        saved_ = qgetenv("XDG_STATE_HOME");
        wasSet_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(home_.path()));
    }
    void TearDown() override {
        // Restores the exact earlier state: the old value, or no variable at all.
        if (wasSet_)
            qputenv("XDG_STATE_HOME", saved_);
        else
            qunsetenv("XDG_STATE_HOME");
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir home_;

  private:
    QByteArray saved_;
    bool wasSet_ = false;
};

// The permission bits of path (e.g. 0700).
inline unsigned PermissionBits(const QString& path) {
    // Only the owner, group and other flags are read. For example, a folder with ReadOwner,
    // WriteOwner and ExeOwner alone gives 0700.
    const auto permissions = QFile::permissions(path);
    unsigned bits = 0;
    if (permissions & QFileDevice::ReadOwner) bits |= 0400;
    if (permissions & QFileDevice::WriteOwner) bits |= 0200;
    if (permissions & QFileDevice::ExeOwner) bits |= 0100;
    if (permissions & QFileDevice::ReadGroup) bits |= 040;
    if (permissions & QFileDevice::WriteGroup) bits |= 020;
    if (permissions & QFileDevice::ExeGroup) bits |= 010;
    if (permissions & QFileDevice::ReadOther) bits |= 04;
    if (permissions & QFileDevice::WriteOther) bits |= 02;
    if (permissions & QFileDevice::ExeOther) bits |= 01;
    return bits;
}

}  // namespace historytest
