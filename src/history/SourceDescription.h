#pragma once

#include <QJsonObject>
#include <QString>

namespace bankdir {

// The source of a run as the run log records it, so that a run can later be tied to the exact
// directory it wrote. A file: {"file": absolute path, "size": bytes, "modified": ISO 8601 UTC,
// "sha256": hex}; a value that cannot be read is null.
QJsonObject DescribeSourceFile(const QString& path);

// The reference company database: {"database": name}.
QJsonObject DescribeSourceDatabase(const QString& database);

// The run folder whose backups a restore puts back: {"run_folder": absolute path}.
QJsonObject DescribeRestoredRun(const QString& runFolder);

}  // namespace bankdir
