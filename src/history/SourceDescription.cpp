/*
 * Builds the small JSON objects that record where a run's data came from. A file is recorded by
 * its absolute path, size, UTC modification time and SHA-256; a database by its name; a restored
 * run folder by its absolute path.
 */
#include "history/SourceDescription.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace bankdir {
namespace {

QJsonValue sha256Of(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that cannot be opened or read in full gives a null hash rather than a partial one.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QJsonObject DescribeSourceFile(const QString& path) {
    const QFileInfo info(path);
    return {
        {QStringLiteral("file"), info.absoluteFilePath()},
        {QStringLiteral("size"), info.exists() ? QJsonValue(info.size()) : QJsonValue()},
        {QStringLiteral("modified"),
         info.exists() ? QJsonValue(info.lastModified().toUTC().toString(Qt::ISODateWithMs))
                       : QJsonValue()},
        {QStringLiteral("sha256"), sha256Of(path)},
    };
}

QJsonObject DescribeSourceDatabase(const QString& database) {
    return {{QStringLiteral("database"), database}};
}

QJsonObject DescribeRestoredRun(const QString& runFolder) {
    return {{QStringLiteral("run_folder"), QFileInfo(runFolder).absoluteFilePath()}};
}

}  // namespace bankdir
