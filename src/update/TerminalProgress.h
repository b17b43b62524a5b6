#pragma once

#include <QElapsedTimer>
#include <QIODevice>
#include <QString>
#include <memory>

#include "update/ProgressWindow.h"

namespace bankdir {

// The progress of an unattended run on one line of a terminal, redrawn in place:
//   [3/20] QWKO500003 1200/4000 rows
// Drawn only when given a terminal; without one every call does nothing, so output that goes to
// a file or a pipe gets no progress lines.
class TerminalProgress {
  public:
    // terminal: where to draw, or nullptr for none.
    explicit TerminalProgress(QIODevice* terminal);
    // Draws on standard error when standard error is a terminal.
    static std::unique_ptr<TerminalProgress> OnStandardError();

    void startCompany(int number, int count, const QString& database);
    // Rows copied so far of total; redrawn at most every 100 ms, and always for the last row.
    void showRows(long copied, long total);
    // Clears the line, before other text goes to the terminal and at the end of a run.
    void clear();
    // Clears the line of the progress that is drawing on standard error, if any, so that a
    // message written there starts on a clean line.
    static void ClearStandardErrorLine();

    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

  private:
    void draw(const QString& text);

    QIODevice* terminal_;
    std::unique_ptr<QIODevice> ownedTerminal_;
    QString company_;
    QElapsedTimer sinceDrawn_;
    bool shown_ = false;
};

// The window of a run, with the rows copied also shown on a terminal progress line.
class TerminalEchoWindow : public ForwardingProgressWindow {
  public:
    TerminalEchoWindow(ProgressWindow& window, TerminalProgress& terminal)
        : ForwardingProgressWindow(window), terminal_(terminal) {}

    void setBarValue(float value) override {
        ForwardingProgressWindow::setBarValue(value);
        terminal_.showRows(static_cast<long>(value), static_cast<long>(barMaximum()));
    }

  private:
    TerminalProgress& terminal_;
};

}  // namespace bankdir
