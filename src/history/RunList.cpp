#include "history/RunList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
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
    bool backedUp = false;      // a log line names a backup
    QSet<QString> backupPaths;  // the folders its log lines name backups in
    QString folder;             // its run folder's name, when it is there
    int backups = 0;            // backup files in it
    bool manifestLost = false;  // its folder is there without its manifest
    QString sharedWith;         // the other folders of the same run id, as printed
    QString unreadableName;     // a folder name that is not UTF-8, escaped; nothing else is known
};

// text as printed: as it is when it is plain, else quoted and escaped, so that no name read
// from a file or a folder can hide or forge a part of a line.
QString Printable(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("\\A[\\w .:,/+-]*\\z"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(text).hasMatch() ? text : QuotedForPrinting(text);
}

// name quoted and escaped for printing, also where it is not UTF-8: each byte that is not part
// of a UTF-8 character stands as \x{hex}, the rest as QuotedForPrinting shows it.
QString EscapedName(const QByteArray& name) {
    const auto quotedInside = [](const QString& text) {
        return QuotedForPrinting(text).mid(1).chopped(1);
    };
    QString shown = QStringLiteral("\"");
    for (qsizetype i = 0; i < name.size();) {
        qsizetype length = 1;
        for (; length <= 4 && i + length <= name.size(); ++length) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString character = utf8.decode(name.mid(i, length));
            if (!utf8.hasError() && !character.isEmpty()) {
                shown += quotedInside(character);
                break;
            }
        }
        if (length > 4 || i + length > name.size()) {
            shown += QStringLiteral("\\x{%1}").arg(static_cast<uint>(static_cast<uchar>(name[i])),
                                                   2, 16, QLatin1Char('0'));
            length = 1;
        }
        i += length;
    }
    return shown + QLatin1Char('"');
}

QString SourceTextUnquoted(const QJsonObject& source) {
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

QString SourceText(const QJsonObject& source) {
    return Printable(SourceTextUnquoted(source));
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
    static const QRegularExpression plainName(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    if (!run.unreadableName.isEmpty())
        return QStringLiteral(
                   "no restore: the folder %1 has a name that is not UTF-8; rename it "
                   "to restore it")
            .arg(run.unreadableName);
    if (run.manifestLost)
        return QStringLiteral(
                   "no restore: its folder %1 has lost its %2, so its backups cannot "
                   "be tied to their run")
            .arg(Printable(run.folder), kManifestFile);
    if (run.backups > 0 && !plainName.match(run.folder).hasMatch())
        return QStringLiteral(
                   "no restore: the folder name %1 is not a plain name; rename "
                   "it to restore it")
            .arg(QuotedForPrinting(run.folder));
    if (run.backups > 0) {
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
        if (const QJsonValue backup = entry[QStringLiteral("backup")]; backup.isString()) {
            run.backedUp = true;
            run.backupPaths.insert(QFileInfo(backup.toString()).path());
        }
    }
    return runs;
}

// The names in folder that are folders themselves (not links), as the bytes they are.
QList<QByteArray> FolderNames(const QString& folder) {
    QList<QByteArray> names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode))
            names << name;
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Whether name is UTF-8, so that it survives the way to a path and back.
bool IsUtf8(const QByteArray& name) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(name);
    return !utf8.hasError();
}

// Adds the run folder name, which holds manifest (if any) and backups backup files: to the run
// it belongs to, or as a run of its own. A second folder of one run is listed apart.
void AddRunFolder(std::vector<ListedRun>& runs, const QString& path,
                  const std::optional<RunManifest>& manifest, int backups) {
    const QString name = QFileInfo(path).fileName();
    const auto logged = std::find_if(runs.begin(), runs.end(), [&](const ListedRun& run) {
        return run.folder.isEmpty() && run.unreadableName.isEmpty() &&
               (manifest ? run.id == manifest->id : run.backupPaths.contains(path));
    });
    if (logged != runs.end()) {
        logged->folder = name;
        logged->backups = backups;
        logged->manifestLost = !manifest;
        return;
    }
    const auto sameRun = std::find_if(runs.begin(), runs.end(), [&](const ListedRun& run) {
        return manifest && run.id == manifest->id;
    });
    // A second folder of a logged run is listed with the run's companies.
    ListedRun copied = sameRun != runs.end() ? *sameRun : ListedRun{};
    ListedRun& run = runs.emplace_back(std::move(copied));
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
    run.backups = backups;
}

// Adds the run folders of the backups folder: to their logged runs, or as runs of their own.
void AddRunFolders(std::vector<ListedRun>& runs) {
    static const QRegularExpression earlierName(QStringLiteral("^[0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    const QDir backups(BackupsFolder());
    for (const QByteArray& encoded : FolderNames(backups.path())) {
        if (!IsUtf8(encoded)) {
            runs.emplace_back().unreadableName = EscapedName(encoded);
            continue;
        }
        const QString name = QFile::decodeName(encoded);
        const QString path = backups.filePath(name);
        try {
            CheckTrustedFolder(path);
        } catch (const db::Error&) {
            continue;  // a restore would refuse it too
        }
        const auto files =
            static_cast<int>(QDir(path).entryList({QStringLiteral("*.csv")}, QDir::Files).size());
        const std::optional<RunManifest> manifest = ReadManifest(path);
        const bool logged = std::any_of(runs.begin(), runs.end(), [&](const ListedRun& run) {
            return run.backupPaths.contains(path);
        });
        if (!manifest && !logged && (!earlierName.match(name).hasMatch() || files == 0)) continue;
        AddRunFolder(runs, path, manifest, files);
    }
    // Folders of one run id: each says which others share it.
    for (ListedRun& run : runs) {
        if (run.id.isEmpty() || run.folder.isEmpty()) continue;
        QStringList others;
        for (const ListedRun& other : runs)
            if (&other != &run && other.id == run.id && !other.folder.isEmpty())
                others << Printable(other.folder);
        run.sharedWith = others.join(QStringLiteral(", "));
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
    const QDateTime now = QDateTime::currentDateTime();
    QString text;
    for (const ListedRun& run : runs) {
        if (!run.unreadableName.isEmpty()) {
            text += QStringLiteral("unknown start  unknown run  ") + RestoreText(run) +
                    QLatin1Char('\n');
            continue;
        }
        QStringList fields{
            run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            Printable(run.run), SourceText(run.source), CompaniesText(run), RestoreText(run)};
        if (!run.sharedWith.isEmpty())
            fields << QStringLiteral("shares its run id with the folder %1").arg(run.sharedWith);
        if (run.started > now)
            fields << QStringLiteral(
                "warning: its start is in the future; the clock was ahead "
                "when it ran");
        text += fields.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

}  // namespace bankdir
