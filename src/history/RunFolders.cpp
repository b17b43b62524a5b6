/*
 * Finds run folders by listing every entry of the backups folder, hidden ones included. It keeps
 * those that lstat, which does not follow links, shows as directories owned by the effective user
 * and that hold a readable manifest. CameAfter orders them.
 */
#include "history/RunFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <tuple>

namespace bankdir {
namespace {

// A real folder (not a link) that belongs to the user running the program.
bool IsOwnFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

}  // namespace

std::vector<RunFolder> OwnRunFolders(const QString& backupsFolder) {
    std::vector<RunFolder> folders;
    const QDir backups(backupsFolder);
    for (const QString& name :
         backups.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = backups.filePath(name);
        if (!IsOwnFolder(path)) continue;
        if (auto manifest = ReadManifest(path)) folders.push_back({path, std::move(*manifest)});
    }
    return folders;
}

bool CameAfter(const RunFolder& a, const RunFolder& b) {
    // Compares number, then started, then path, so runs with equal numbers fall back to their
    // recorded start and then their path, giving a strict order.
    return std::tie(a.manifest.number, a.manifest.started, a.path) >
           std::tie(b.manifest.number, b.manifest.started, b.path);
}

}  // namespace bankdir
