#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace bankdir {

// Who and what one run of the program is. Every line the run writes to the run log carries its
// id and start, and its run folder of backups holds the same as its manifest, so that the run
// folders can be told apart from anything else and ordered by when their runs started, whatever
// their names say.
struct RunManifest {
    QString id;          // unique to the run
    QDateTime started;   // when the run started; its folder is named by it in its own time zone
    QString run;         // "window", "unattended" or "restore"
    QString server;      // the SQL Server
    QString user;        // the operating-system user who ran the program
    QJsonObject source;  // see SourceDescription.h; empty when none
    // The run's place in the order of runs that made a run folder (RunCounter.h), which only
    // grows whatever the clock does; 0 when the manifest has none (written before runs were
    // numbered, or not by a run that made its folder).
    qint64 number = 0;
};

// The largest run number: every number up to it is exact in a JSON number.
constexpr qint64 kLargestRunNumber = (qint64{1} << 53) - 1;

// The manifest's file in a run folder.
inline const QString kManifestFile = QStringLiteral("manifest.json");

// A new run that starts now: a fresh id, the start time, and the kind, server and user given.
RunManifest NewRun(const QString& run, const QString& server, const QString& user);

// The manifest as written into a run folder: one JSON object, the start in UTC with
// milliseconds ("2026-12-13T04:05:06.789Z"), and the run number when it has one.
QByteArray ManifestJson(const RunManifest& manifest);

// The manifest of the run folder folder: nothing unless it holds a manifest file of this program
// (not a link, no other user's, see TrustedPath.h) with an id and a valid start. A run number
// that is not a whole number from 1 to kLargestRunNumber is read as none.
std::optional<RunManifest> ReadManifest(const QString& folder);

}  // namespace bankdir
