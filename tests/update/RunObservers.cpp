/*
 * Provides the helpers that run tests use to watch and disturb a run. ObservedWindow passes each
 * caption and button call to the base window first and only then to the test's hook, so a hook
 * sees what the window already shows. OtherSession runs a transaction on its own thread; its
 * constructor returns only once the statements have run, so any lock they take is held. The
 * transaction then commits on release() or at its deadline, whichever comes first.
 */
#include "RunObservers.h"

#include <gtest/gtest.h>

#include <QFile>

#include "db/Connection.h"
#include "support/TestServer.h"

namespace updatetest {

QString ObservedWindow::serverName() const {
    // An empty override falls back to the base window's name, so a test only sets the override
    // when it wants another server.
    return serverOverride.isEmpty() ? ForwardingProgressWindow::serverName() : serverOverride;
}

void ObservedWindow::setDatabaseCaption(const QString& text) {
    ForwardingProgressWindow::setDatabaseCaption(text);
    if (onDatabaseCaption) onDatabaseCaption(text);
}

void ObservedWindow::setTitleCaption(const QString& text) {
    ForwardingProgressWindow::setTitleCaption(text);
    if (onTitleCaption) onTitleCaption(text);
}

void ObservedWindow::EnableButtons(bool enabled) {
    ForwardingProgressWindow::EnableButtons(enabled);
    if (onEnableButtons) onEnableButtons(enabled);
}

OtherSession::OtherSession(const QString& database, const QStringList& statements,
                           std::chrono::milliseconds holdAtMost) {
    thread_ = std::thread([this, database, statements, holdAtMost] {
        db::Connection connection;
        connection.Open(testsupport::connectionString("KOSQW", "wqo1993RDBmost", database));
        connection.BeginTrans();
        for (const QString& statement : statements) connection.Execute(statement);
        // Set only after every statement has run, which is what the constructor's wait below
        // depends on.
        holding_ = true;
        const auto deadline = std::chrono::steady_clock::now() + holdAtMost;
        // Polls every 20 ms, so release() is seen within about that time.
        while (!released_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connection.CommitTrans();
    });
    while (!holding_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void OtherSession::release() {
    released_ = true;
    // The joinable check lets release() run again from the destructor after an explicit call.
    if (thread_.joinable()) thread_.join();
}

void AppendToServerIni(const QTemporaryDir& programFolder, const QByteArray& lines) {
    QFile ini(programFolder.filePath("DATA/Server.ini"));
    // Append mode keeps the settings the fixture already wrote and adds the test's lines after
    // them.
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(lines);
}

}  // namespace updatetest
