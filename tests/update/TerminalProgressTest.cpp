#include <gtest/gtest.h>

#include <QBuffer>
#include <QThread>

#include "update/TerminalProgress.h"

namespace {

using bankdir::TerminalProgress;

TEST(TerminalProgress, RedrawsOneLineInPlaceAndClearsIt) {
    QBuffer terminal;
    terminal.open(QIODevice::WriteOnly);
    TerminalProgress progress(&terminal);

    progress.startCompany(3, 20, "QWKO500003");
    progress.showRows(1000, 4000);  // too soon after the company's line
    progress.showRows(4000, 4000);  // the last row is always drawn
    progress.clear();
    progress.clear();  // nothing left to clear

    EXPECT_EQ(terminal.data(),
              "\r[3/20] QWKO500003\x1b[K"
              "\r[3/20] QWKO500003 4000/4000 rows\x1b[K"
              "\r\x1b[K");
}

TEST(TerminalProgress, RowsAreRedrawnAtMostEveryTenthOfASecond) {
    QBuffer terminal;
    terminal.open(QIODevice::WriteOnly);
    TerminalProgress progress(&terminal);
    progress.startCompany(1, 1, "QWKO500001");
    terminal.buffer().clear();
    terminal.seek(0);
    for (long row = 1; row < 500; ++row) progress.showRows(row, 4000);
    EXPECT_EQ(terminal.data(), "");
    QThread::msleep(120);
    progress.showRows(500, 4000);
    EXPECT_EQ(terminal.data(), "\r[1/1] QWKO500001 500/4000 rows\x1b[K");
}

TEST(TerminalProgress, WithoutATerminalNothingIsWritten) {
    TerminalProgress progress(nullptr);
    progress.startCompany(1, 2, "QWKO500001");
    progress.showRows(1, 1);
    progress.clear();
    // Under CTest standard error is a file or a pipe, never a terminal.
    const auto onStandardError = TerminalProgress::OnStandardError();
    onStandardError->startCompany(1, 2, "QWKO500001");
    SUCCEED();
}

}  // namespace
