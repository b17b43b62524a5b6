/*
 * Draws a run's progress on one terminal line by returning to its start, writing the text and
 * erasing what is left of an earlier, longer text. A file-level pointer to the instance drawing on
 * standard error lets message writers clear that line before they print. Redraws of row counts are
 * limited in time, and an instance without a terminal ignores every call.
 */
#include "update/TerminalProgress.h"

#include <unistd.h>

#include <QFile>

#include "startup/PrintableText.h"

namespace bankdir {
namespace {

constexpr qint64 kRedrawMilliseconds = 100;
// Carriage return to the start of the line; after the text, erase the rest of the line.
constexpr auto kLineStart = "\r";
// The ANSI sequence that erases from the cursor to the end of the line.
constexpr auto kEraseToEnd = "\x1b[K";

// The progress drawing on standard error, so that other output there can clear its line first.
TerminalProgress* onStandardError = nullptr;

}  // namespace

TerminalProgress::TerminalProgress(QIODevice* terminal) : terminal_(terminal) {}

TerminalProgress::~TerminalProgress() {
    clear();
    // Unregistering keeps ClearStandardErrorLine from reaching this object once it is destroyed.
    if (onStandardError == this) onStandardError = nullptr;
}

void TerminalProgress::ClearStandardErrorLine() {
    if (onStandardError != nullptr) onStandardError->clear();
}

std::unique_ptr<TerminalProgress> TerminalProgress::OnStandardError() {
    // When standard error is redirected it gets no control characters: the instance has no
    // terminal.
    if (::isatty(STDERR_FILENO) == 0) return std::make_unique<TerminalProgress>(nullptr);
    auto file = std::make_unique<QFile>();
    if (!file->open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return std::make_unique<TerminalProgress>(nullptr);
    // terminal_ points at the QFile that ownedTerminal_ then keeps alive as long as the instance.
    auto progress = std::make_unique<TerminalProgress>(file.get());
    progress->ownedTerminal_ = std::move(file);
    onStandardError = progress.get();
    return progress;
}

void TerminalProgress::startCompany(int number, int count, const QString& database) {
    company_ =
        QStringLiteral("[%1/%2] %3").arg(number).arg(count).arg(EscapedForPrinting(database));
    draw(company_);
}

void TerminalProgress::showRows(long copied, long total) {
    // Skipped when the last draw was under 100 ms ago, unless copied has reached total: 1200 of
    // 4000 at 40 ms is dropped, and 4000 of 4000 is drawn.
    if (copied < total && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kRedrawMilliseconds)
        return;
    draw(QStringLiteral("%1 %2/%3 rows").arg(company_).arg(copied).arg(total));
}

void TerminalProgress::clear() {
    // Nothing is written unless a line is shown, so calling clear again costs nothing.
    if (terminal_ == nullptr || !shown_) return;
    terminal_->write(QByteArray(kLineStart) + kEraseToEnd);
    shown_ = false;
}

void TerminalProgress::draw(const QString& text) {
    if (terminal_ == nullptr) return;
    terminal_->write(kLineStart + text.toUtf8() + kEraseToEnd);
    shown_ = true;
    sinceDrawn_.start();
}

}  // namespace bankdir
