#pragma once

#include <QByteArray>
#include <QString>

namespace bankdir {

// Writes bytes as the file path, readable by its owner only (0600): first under a temporary
// name in the same folder, flushed to disk, then renamed to path, so path holds either nothing
// or the whole content, also after a crash or a power cut. Throws db::Error naming the file and
// the system's reason (disk full, no permission); the temporary file is then removed.
void WriteFileDurably(const QString& path, const QByteArray& bytes);

}  // namespace bankdir
