#pragma once

#include <QString>
#include <QStringList>

namespace bankdir {

// Removes the temporary files that a run killed while writing a backup or a manifest left in
// the run folders of backupsFolder: <name>.csv.tmp-XXXXXX and manifest.json.tmp-XXXXXX (six
// letters or digits), regular files of the user's own directly inside a real folder of the
// user's own; and run-number.tmp-XXXXXX of the run counter directly in backupsFolder. No link is followed and nothing else is touched. Only one run uses the state
// folder at a time, so such a file is never one in use. Returns a description of each file that
// could not be removed.
QStringList RemoveStaleTemporaryFiles(const QString& backupsFolder);

}  // namespace bankdir
