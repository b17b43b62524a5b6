#pragma once

#include <QString>

namespace bankdir {

// The run counter, <backups>/run-number: the number of the last run that made a run folder
// there, one decimal number, readable by its owner only. Runs are ordered by these numbers,
// never by a clock.

// The run counter's file in the backups folder.
inline const QString kRunCounterFile = QStringLiteral("run-number");

// The number taken for a new run, and why pruning would be unsafe in this run.
struct TakenRunNumber {
    qint64 number = 0;  // 0 when none could be given (the numbers are used up)
    // Empty, or why the order of the runs is in doubt: the counter was damaged, missing while
    // numbered run folders exist, or behind them. Nothing is pruned in such a run.
    QString doubt;
};

// Takes the next run number for a run folder in backupsFolder (made as MakeTrustedFolder makes
// it): one above both the counter and every run number the manifests of the run folders there
// record, so that a lost or damaged counter never hands out a number already used; the counter
// is replaced durably with it. Throws db::Error when the counter cannot be written.
TakenRunNumber TakeRunNumber(const QString& backupsFolder);

}  // namespace bankdir
