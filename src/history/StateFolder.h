#pragma once

#include <QString>
#include <optional>

namespace bankdir {

// The program's own folder of state kept between runs: $XDG_STATE_HOME/abanking-update, or
// ~/.local/state/abanking-update when XDG_STATE_HOME is unset, empty or not an absolute path.
QString StateFolder();

// <state>/backups, which holds one folder of table backups per run.
QString BackupsFolder();

// <state>/runs.log, one JSON line per company of every run.
QString RunLogPath();

// Creates folder and every missing folder above it, each readable by its owner only (0700);
// folders that exist are left as they are. Throws db::Error naming the folder that could not be
// made.
void MakePrivateFolder(const QString& folder);

// MakePrivateFolder, and then folder itself must be one that no other user could have made or
// changed (CheckTrustedFolder); throws db::Error naming it otherwise.
void MakeTrustedFolder(const QString& folder);

// Checks those of the state folder, its backups folder and its run log that exist
// (CheckTrustedFolder, CheckTrustedFile), so that a run refuses, before anything changes, to
// keep its backups or log where another user could read, change or swap them. Throws db::Error
// naming the first one that fails.
void CheckStateFolder();

// What would keep a run from writing its backups, found without writing anything: a state
// folder that is not to be trusted (CheckStateFolder), or a backups folder (or, where it is
// missing, the nearest folder above it) that this user cannot write into. Nothing when there is
// no such obstacle.
std::optional<QString> BackupsFolderWriteProblem();

}  // namespace bankdir
