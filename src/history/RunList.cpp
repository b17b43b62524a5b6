#include "history/RunList.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "db/Error.h"
#include "history/RunManifest.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"
#include "startup/PrintableText.h"

namespace bankdir {
namespace {

const QString kRestoreCommand = QStringLiteral("abanking-update --restore ");

// One run as listed.
struct ListedRun {
    QString id;
    QDateTime started;
    QString run;
    QJsonObject source;
    bool logged = false;          // the run log has its lines
    QMap<QString, int> outcomes;  // outcome -> companies, from the run log
    int companies = 0;
    bool backedUp = false;  // a log line names a backup
    QString folder;         // its run folder's name, when it is there
    int backups = 0;        // backup files in it
};

QString SourceText(const QJsonObject& source) {
    if (source.contains(QStringLiteral("file"))) {
        QString text = QFileInfo(source[QStringLiteral("file")].toString()).fileName();
        if (const QString sha = source[QStringLiteral("sha256")].toString(); !sha.isEmpty())
            text += QStringLiteral(" sha256:") + sha.left(8);
        return text;
    }
    if (source.contains(QStringLiteral("database")))
        return source[QStringLiteral("database")].toString();
    if (source.contains(QStringLiteral("run_folder")))
        return QStringLiteral("backups of ") +
               QFileInfo(source[QStringLiteral("run_folder")].toString()).fileName();
    return QStringLiteral("no source");
}

QString CompaniesText(const ListedRun& run) {
    if (!run.logged)
        return (run.backups == 1 ? QStringLiteral("1 backup")
                                 : QStringLiteral("%1 backups").arg(run.backups)) +
               QStringLiteral(", not in the run log");
    QString text = run.companies == 1 ? QStringLiteral("1 company")
                                      : QStringLiteral("%1 companies").arg(run.companies);
    QStringList parts;
    for (const QString& outcome :
         {QStringLiteral("replaced"), QStringLiteral("restored"), QStringLiteral("failed"),
          QStringLiteral("skipped"), QStringLiteral("not attempted")})
        if (run.outcomes.value(outcome) > 0)
            parts << QStringLiteral("%1 %2").arg(run.outcomes.value(outcome)).arg(outcome);
    return parts.isEmpty() ? text : text + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString RestoreText(const ListedRun& run) {
    if (run.backups > 0) {
        // A shell takes a line break or an escape sequence inside quotes as it is, so a command
        // naming such a folder could not be printed as typed.
        if (EscapedForPrinting(run.folder) != run.folder)
            return QStringLiteral(
                       "no restore command: the run folder's name %1 cannot be typed; "
                       "rename the folder first")
                .arg(QuotedForPrinting(run.folder));
        QString command =
            QStringLiteral("restore: ") + kRestoreCommand + QuotedForShell(run.folder);
        return run.id.isEmpty() ? command + QStringLiteral(" --force") : command;
    }
    return run.backedUp ? QStringLiteral("no restore: its backups were removed")
                        : QStringLiteral("no restore: no backup was kept");
}

// The runs of the run log, by id; lines of earlier versions, without an id, are left out.
std::vector<ListedRun> LoggedRuns() {
    std::vector<ListedRun> runs;
    if (!PathExists(RunLogPath())) return runs;
    const QByteArray log = ReadTrustedFile(RunLogPath(), QStringLiteral("Cannot read the run log"));
    QHash<QString, std::size_t> byId;
    for (const QByteArray& line : log.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const QString id = entry[QStringLiteral("run_id")].toString();
        if (id.isEmpty()) continue;
        if (!byId.contains(id)) {
            byId.insert(id, runs.size());
            ListedRun& run = runs.emplace_back();
            run.id = id;
            run.started = QDateTime::fromString(entry[QStringLiteral("run_started")].toString(),
                                                Qt::ISODateWithMs);
            run.run = entry[QStringLiteral("run")].toString();
            run.source = entry[QStringLiteral("source")].toObject();
            run.logged = true;
        }
        ListedRun& run = runs[byId.value(id)];
        ++run.companies;
        ++run.outcomes[entry[QStringLiteral("outcome")].toString()];
        run.backedUp = run.backedUp || entry[QStringLiteral("backup")].isString();
    }
    return runs;
}

// Adds the run folders of the backups folder: to their logged runs, or as runs of their own.
void AddRunFolders(std::vector<ListedRun>& runs) {
    static const QRegularExpression earlierName(QStringLiteral("^[0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    const QDir backups(BackupsFolder());
    for (const QString& name : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = backups.filePath(name);
        try {
            CheckTrustedFolder(path);
        } catch (const db::Error&) {
            continue;  // a restore would refuse it too
        }
        const auto files =
            static_cast<int>(QDir(path).entryList({QStringLiteral("*.csv")}, QDir::Files).size());
        const std::optional<RunManifest> manifest = ReadManifest(path);
        if (!manifest && (!earlierName.match(name).hasMatch() || files == 0)) continue;
        const auto logged = std::find_if(runs.begin(), runs.end(), [&](const ListedRun& run) {
            return manifest && run.id == manifest->id;
        });
        if (logged != runs.end()) {
            logged->folder = name;
            logged->backups = files;
            continue;
        }
        ListedRun& run = runs.emplace_back();
        if (manifest) {
            run.id = manifest->id;
            run.started = manifest->started;
            run.run = manifest->run;
            run.source = manifest->source;
        } else {
            // An earlier version named the folder by its start in local time.
            run.started = QDateTime::fromString(name.left(15), QStringLiteral("yyyyMMdd-HHmmss"));
            run.run = QStringLiteral("earlier version");
        }
        run.folder = name;
        run.backups = files;
    }
}

}  // namespace

QString RunListText() {
    CheckStateFolder();
    std::vector<ListedRun> runs = LoggedRuns();
    if (PathExists(BackupsFolder())) AddRunFolders(runs);
    if (runs.empty())
        return QStringLiteral("No runs are recorded in %1.\n")
            .arg(EscapedForPrinting(StateFolder()));
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ListedRun& a, const ListedRun& b) { return a.started > b.started; });
    QString text;
    for (const ListedRun& run : runs) {
        const QStringList fields{
            run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            EscapedForPrinting(run.run), EscapedForPrinting(SourceText(run.source)),
            CompaniesText(run), RestoreText(run)};
        text += fields.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

}  // namespace bankdir
