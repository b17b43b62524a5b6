#include "db/MdbHeader.h"

#include <QtEndian>

namespace db {

namespace {

constexpr int kVersionOffset = 0x14;
constexpr quint32 kJet3 = 0;                // Access 97, 2 KiB pages
constexpr quint32 kNewestKnownVersion = 6;  // Jet 4 and the ACE versions after it, 4 KiB pages
// Header page, the page after it and the page of the system catalogue's table definition.
constexpr qint64 kMinimumPages = 3;

bool hasSignature(const QByteArray& start) {
    static const QByteArray kPrefix = QByteArray::fromRawData("\x00\x01\x00\x00", 4);
    return start.startsWith(kPrefix) && (start.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
                                         start.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

}  // namespace

QString mdbHeaderProblem(const QByteArray& start, qint64 fileSize) {
    if (fileSize == 0) return QStringLiteral("it is empty");
    if (start.size() < kVersionOffset + 4 || !hasSignature(start))
        return QStringLiteral("it is not an Access database");
    const quint32 version = qFromLittleEndian<quint32>(start.constData() + kVersionOffset);
    if (version > kNewestKnownVersion)
        return QStringLiteral("its database format (version %1) is not known").arg(version);
    const qint64 pageSize = version == kJet3 ? 2048 : 4096;
    if (fileSize < kMinimumPages * pageSize || fileSize % pageSize != 0)
        return QStringLiteral(
            "its size is not a whole number of database pages; it looks truncated");
    return {};
}

}  // namespace db
