#pragma once

#include <QString>

namespace bankdir {

// What --list-runs prints: one line per run recorded in the state folder, newest start first,
//   2026-12-13 04:05:06  unattended  ABANKING.mdb sha256:e6015032  3 companies: 2 replaced,
//   1 failed  restore: abanking-update --restore 20261213-040506
// (one line): the start in local time, the kind of run, the source, the companies and what
// became of them, and whether and how its backups can be restored. Runs come from the run log
// (grouped by run id) and from the run folders of the backups folder, so a run folder whose log
// lines are gone, and a run folder of an earlier version of the program (restored with
// --force), are listed too. Throws db::Error when the state folder, its backups folder or its
// run log is one another user could change (CheckStateFolder).
QString RunListText();

}  // namespace bankdir
