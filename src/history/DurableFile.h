#pragma once

#include <QByteArray>
#include <QString>

namespace bankdir {

// Writes bytes as the new file path, readable by its owner only (0600): first under a temporary
// name in the same folder, flushed to disk, then linked as path, so path holds either nothing or
// the whole content, also after a crash or a power cut. A file that is there already is never
// replaced: that fails with "File exists". Throws db::Error naming the file and the system's
// reason (disk full, no permission, file exists); the temporary file is removed in every case.
void WriteNewFileDurably(const QString& path, const QByteArray& bytes);

// Writes bytes as WriteNewFileDurably does, replacing what stands at path (a link there is
// replaced, never followed): path holds either its old content or the whole new one.
void ReplaceFileDurably(const QString& path, const QByteArray& bytes);

}  // namespace bankdir
