#pragma once

#include <QString>
#include <QTextStream>
#include <optional>

namespace bankdir {

// What to restore.
struct RestoreOptions {
    QString runFolder;               // a run folder's name under <state>/backups, or a path
    std::optional<QString> company;  // only this company database's backup (any letter case)
    bool force = false;  // also backups without a check line, in a folder without a manifest
                         // (an earlier version's)
};

// Puts companies' bank directories back from the backups of one run (FindRunBackups chooses the
// files). Runs after start-up (the server and the login are the ones it chose), without a
// person: one line per company on out ("QWKO500001 restored 17 rows, replacing 4000 rows" or
// "QWKO500001 failed: reason"), messages on standard error, one run-log line per company naming
// the file restored and the backup made. A backup is restored only into a database that the
// company list (PCOMPANY) names, or the reference database, matched without regard to letter
// case; only when it matches its check line (or, with force and in a folder without a manifest,
// as earlier versions left them, has none and holds a row); and each company's
// current rows are backed up first, as by an update run. Returns 0 when every company was
// restored, 1 when one failed or was not attempted, 2 when nothing was restored because there is
// nothing to restore or the state folder, the run folder or a file in it is refused.
int RunRestore(const RestoreOptions& options, QTextStream& out);

}  // namespace bankdir
