#pragma once

// What run tests put around a run: a window that tells the test what the run shows, another
// client's session on a company's table, and settings added to Server.ini.
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "update/ProgressWindow.h"

namespace updatetest {

// The main window as the run sees it, with hooks that run when a company's name is shown, when
// the table's caption is shown (just before its rows are written) and when the buttons are
// turned on or off, and a server name that the test may change in the middle of a run.
class ObservedWindow : public bankdir::ForwardingProgressWindow {
  public:
    using ForwardingProgressWindow::ForwardingProgressWindow;

    std::function<void(const QString& caption)> onDatabaseCaption;
    std::function<void(const QString& caption)> onTitleCaption;
    std::function<void(bool enabled)> onEnableButtons;
    QString serverOverride;

    [[nodiscard]] QString serverName() const override;
    void setDatabaseCaption(const QString& text) override;
    void setTitleCaption(const QString& text) override;
    void EnableButtons(bool enabled) override;
};

// Another client's open transaction on a company's table: it runs statements, then holds the
// transaction open until release() or until holdAtMost has passed, and commits.
class OtherSession {
  public:
    OtherSession(const QString& database, const QStringList& statements,
                 std::chrono::milliseconds holdAtMost);
    ~OtherSession() { release(); }
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;

    void release();

  private:
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

void AppendToServerIni(const QTemporaryDir& programFolder, const QByteArray& lines);

}  // namespace updatetest
