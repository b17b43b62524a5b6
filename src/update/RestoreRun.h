#pragma once

#include <QString>
#include <QTextStream>
#include <optional>

namespace bankdir {

// Puts companies' bank directories back from the backups of one run: every <database>.csv of
// runFolder, or only company's. runFolder is a path, or the name of a run folder under
// <state>/backups (e.g. 20261213-040506). Runs after start-up (the server and the login are the
// ones it chose), without a person: one line per company on out ("QWKO500001 restored 17 rows,
// replacing 4000 rows" or "QWKO500001 failed: reason"), messages on standard error, one run-log
// line per company. Each company's current rows are backed up first, as by an update run.
// Returns 0 when every company was restored, 1 when one failed or was not attempted, 2 when
// there is nothing to restore (no such run folder, no backup in it).
int RunRestore(const QString& runFolder, const std::optional<QString>& company, QTextStream& out);

}  // namespace bankdir
