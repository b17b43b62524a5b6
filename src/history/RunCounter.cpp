/*
 * Hands out run numbers from a counter file checked against the manifests of the run folders
 * beside it. TakeRunNumber reads the counter through ReadCounter, which turns unreadable,
 * oversized, non-numeric or out-of-range content into 0 plus a doubt rather than an exception. It
 * then takes the highest number the manifests record and durably writes one above the larger of
 * the two.
 */
#include "history/RunCounter.h"

#include <QDir>
#include <algorithm>

#include "db/Error.h"
#include "history/DurableFile.h"
#include "history/RunFolders.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"

namespace bankdir {
namespace {

// A counter is one number and a line end; anything much longer is not one.
constexpr qsizetype kLargestCounter = 64;

// The number the counter file at path holds; sets doubt when it has none that can be believed.
qint64 ReadCounter(const QString& path, QString& doubt) {
    QByteArray bytes;
    try {
        bytes = ReadTrustedFile(path, QStringLiteral("Cannot read the run counter"));
    } catch (const db::Error& unreadable) {
        doubt = unreadable.description();
        return 0;
    }
    // Content over 64 bytes is treated as empty, so it fails the digit check below; trimming drops
    // the line end and surrounding spaces.
    const QByteArray text = bytes.size() > kLargestCounter ? QByteArray() : bytes.trimmed();
    bool isNumber = !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
    // toLongLong clears isNumber again when the digits overflow qint64, for example twenty nines.
    const qint64 number = isNumber ? text.toLongLong(&isNumber) : 0;
    if (!isNumber || number < 1 || number > kLargestRunNumber) {
        doubt = QStringLiteral("the run counter %1 is damaged").arg(path);
        return 0;
    }
    return number;
}

}  // namespace

TakenRunNumber TakeRunNumber(const QString& backupsFolder) {
    MakeTrustedFolder(backupsFolder);
    const QString path = QDir(backupsFolder).filePath(kRunCounterFile);
    qint64 highestRecorded = 0;
    for (const RunFolder& folder : OwnRunFolders(backupsFolder))
        highestRecorded = std::max(highestRecorded, folder.manifest.number);

    TakenRunNumber taken;
    qint64 counter = 0;
    if (PathExists(path))
        counter = ReadCounter(path, taken.doubt);
    else if (highestRecorded > 0)
        taken.doubt = QStringLiteral("the run counter %1 is missing").arg(path);
    // Only the first doubt is kept: a damaged or missing counter reads as 0, which would otherwise
    // also look behind every numbered folder.
    if (taken.doubt.isEmpty() && counter < highestRecorded)
        taken.doubt = QStringLiteral("the run counter %1 is behind the run folders").arg(path);

    const qint64 last = std::max(counter, highestRecorded);
    // Returns number 0 without writing, leaving the counter as it was.
    if (last >= kLargestRunNumber) {
        taken.doubt = QStringLiteral("the run numbers are used up (%1)").arg(path);
        return taken;
    }
    taken.number = last + 1;
    ReplaceFileDurably(path, QByteArray::number(taken.number) + '\n');
    return taken;
}

}  // namespace bankdir
