#pragma once

#include <QString>

namespace bankdir {

// <temporary folder>/<programName>-<numeric user id>, a folder of the user's own, made with mode
// 0700 if need be. Used only when it is a folder (not a link) that this user owns; it is then
// kept at mode 0700, so no one else can put anything there. Empty text when it cannot be had.
QString UsersTemporaryFolder(const QString& programName);

// Qt needs a runtime folder of the user's ($XDG_RUNTIME_DIR) and, without one, warns on
// standard error, where a run from cron or "su -" would mail it. When the variable is unset,
// it is set to UsersTemporaryFolder(programName), which is also where the single-instance lock
// would go without it; when that cannot be had, to a new private folder for this run only,
// removed at its end. Call before the application object is made.
void ProvideRuntimeFolder(const QString& programName);

}  // namespace bankdir
