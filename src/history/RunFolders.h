#pragma once

#include <QString>
#include <vector>

#include "history/RunManifest.h"

namespace bankdir {

// A run folder of the program's own and the manifest it holds.
struct RunFolder {
    QString path;
    RunManifest manifest;
};

// The folders directly inside backupsFolder that are real folders (not links) of the user's own
// holding a manifest of this program (ReadManifest), in no particular order. Nothing else there
// is ever a run folder to prune or to number from.
std::vector<RunFolder> OwnRunFolders(const QString& backupsFolder);

// Whether run a came after run b: by run number, which only grows; runs without one were made
// before runs were numbered and come before every numbered run, ordered by the start they
// record. A clock that was ahead thus never puts a run ahead of a later numbered one.
bool CameAfter(const RunFolder& a, const RunFolder& b);

}  // namespace bankdir
