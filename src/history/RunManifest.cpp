/*
 * Turns a run's manifest into one compact JSON line and back. NewRun fills a fresh manifest with
 * no source and run number 0. ManifestJson writes the start in UTC, a null source when it is
 * empty, and the run number only when it is above zero. ReadManifest reads the folder's manifest
 * through the trusted-file check and gives nothing for a file that is unreadable, oversized or
 * foreign, or that lacks an id or a valid start.
 */
#include "history/RunManifest.h"

#include <QDir>
#include <QJsonDocument>
#include <QUuid>

#include "db/Error.h"
#include "history/TrustedPath.h"

namespace bankdir {
namespace {

// Written into every manifest and required on reading, so that a JSON file written by anything
// else is not taken for a manifest.
const QString kProgram = QStringLiteral("abanking-update");
// A manifest is a few hundred bytes; anything much larger is not one.
constexpr qsizetype kLargestManifest = qsizetype{64} * 1024;

// The run number value holds: a whole number from 1 to kLargestRunNumber, else 0.
qint64 RunNumberOf(const QJsonValue& value) {
    // A missing or non-number value gives 0, and the range test below turns 0 into none.
    const double number = value.toDouble(0);
    // The test is negated so that NaN, which fails every comparison, is also read as none.
    if (!(number >= 1 && number <= static_cast<double>(kLargestRunNumber))) return 0;
    const auto whole = static_cast<qint64>(number);
    // A fraction such as 2.5 truncates to 2, which differs from 2.5, so it is read as none; 7.0
    // gives 7.
    return static_cast<double>(whole) == number ? whole : 0;
}

}  // namespace

RunManifest NewRun(const QString& run, const QString& server, const QString& user) {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces),
            QDateTime::currentDateTime(),
            run,
            server,
            user,
            {},
            0};
}

QByteArray ManifestJson(const RunManifest& manifest) {
    QJsonObject object{
        {QStringLiteral("program"), kProgram},
        {QStringLiteral("run_id"), manifest.id},
        {QStringLiteral("run_started"), manifest.started.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("run"), manifest.run},
        {QStringLiteral("server"), manifest.server},
        {QStringLiteral("user"), manifest.user},
        {QStringLiteral("source"),
         manifest.source.isEmpty() ? QJsonValue() : QJsonValue(manifest.source)},
    };
    if (manifest.number > 0) object.insert(QStringLiteral("run_number"), manifest.number);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<RunManifest> ReadManifest(const QString& folder) {
    QByteArray bytes;
    try {
        bytes = ReadTrustedFile(QDir(folder).filePath(kManifestFile),
                                QStringLiteral("Cannot read the run manifest"));
    } catch (const db::Error&) {
        return std::nullopt;
    }
    if (bytes.size() > kLargestManifest) return std::nullopt;
    // Bytes that are not a JSON object give an empty object, whose missing program then fails the
    // check below.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    RunManifest manifest{
        object[QStringLiteral("run_id")].toString(),
        QDateTime::fromString(object[QStringLiteral("run_started")].toString(), Qt::ISODateWithMs),
        object[QStringLiteral("run")].toString(),
        object[QStringLiteral("server")].toString(),
        object[QStringLiteral("user")].toString(),
        object[QStringLiteral("source")].toObject(),
        RunNumberOf(object[QStringLiteral("run_number")])};
    if (object[QStringLiteral("program")].toString() != kProgram || manifest.id.isEmpty() ||
        !manifest.started.isValid())
        return std::nullopt;
    return manifest;
}

}  // namespace bankdir
