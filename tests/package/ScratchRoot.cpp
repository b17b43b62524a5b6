/*
 * Builds a throwaway dpkg root in a temporary folder so that the package can be installed,
 * upgraded and removed without touching the system's package database, and builds altered copies
 * of the package. The constructor lays out the admin folders and files dpkg needs and writes a
 * copy of /etc/group with an extra abanking-update group. dpkg runs dpkg in a private mount
 * namespace with that copy bind-mounted over /etc/group, so the maintainer scripts find the group.
 * possible reports whether the process runs as root. Every failed step throws std::runtime_error.
 */
#include "ScratchRoot.h"

#include <grp.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace packagetest {

namespace {

void require(bool done, const QString& what) {
    // Throwing from the constructor means no half-made ScratchRoot is ever used.
    if (!done) throw std::runtime_error(what.toStdString());
}

void writeFile(const QString& path, const QByteArray& content, QIODevice::OpenMode mode = {}) {
    QFile file(path);
    // A short write counts as a failure, the same as a failed open.
    require(file.open(QIODevice::WriteOnly | mode) && file.write(content) == content.size(),
            "cannot write " + path);
}

}  // namespace

ScratchRoot::ScratchRoot() {
    const QDir top(folder_.path());
    // mkpath also creates "root" and the dpkg folders above each of these admin subfolders.
    require(folder_.isValid() && top.mkpath("root/var/lib/dpkg/updates") &&
                top.mkpath("root/var/lib/dpkg/info") && top.mkpath("root/var/lib/dpkg/triggers"),
            "cannot make a scratch root in " + folder_.path());
    writeFile(path("/var/lib/dpkg/status"), {});
    writeFile(path("/var/lib/dpkg/statoverride"), {});

    QFile system("/etc/group");
    require(system.open(QIODevice::ReadOnly), "cannot read /etc/group");
    // Counts up from 64000 while the running system already uses the GID: if 64000 is taken, the
    // group line becomes "abanking-update:x:64001:".
    for (programGroup_ = 64000; ::getgrgid(programGroup_) != nullptr; ++programGroup_) {
    }
    writeFile(
        top.filePath("group"),
        system.readAll() + QStringLiteral("abanking-update:x:%1:\n").arg(programGroup_).toLatin1());
}

bool ScratchRoot::possible() {
    // unshare --mount and mount --bind need root.
    return ::geteuid() == 0;
}

testsupport::Finished ScratchRoot::dpkg(const QStringList& arguments) const {
    // Inside sh, "$0" is the group copy and "$@" is everything after it. --force-depends is needed
    // because the scratch status file lists no dependencies, and --force-script-chrootless runs
    // scripts without a chroot into the bare root.
    return testsupport::runProgram(
        "unshare", QStringList{"--mount", "--", "sh", "-c",
                               "mount --bind \"$0\" /etc/group && exec dpkg \"$@\"",
                               QDir(folder_.path()).filePath("group"), "--root=" + path("/"),
                               "--force-script-chrootless", "--force-depends", "--log=/dev/null"} +
                       arguments);
}

QString ScratchRoot::packageStatus() const {
    const testsupport::Finished query =
        testsupport::runProgram("dpkg-query", {"--admindir=" + path("/var/lib/dpkg"), "--show",
                                               "--showformat=${Status}", "abanking-update"});
    // Gives the ${Status} text, such as "install ok installed", or an empty string when dpkg-query
    // fails.
    return query.status == 0 ? QString::fromUtf8(query.out) : QString();
}

QString ScratchRoot::path(const QString& installedPath) const {
    // installedPath must start with "/": "/var/lib/dpkg" maps to "<folder>/root/var/lib/dpkg".
    return QDir(folder_.path()).filePath("root") + installedPath;
}

QString Repackaged(const QString& package, const QString& folder, const QString& newVersion,
                   bool changeDefaults) {
    const QString tree = QDir(folder).filePath("tree");
    require(testsupport::runProgram("dpkg-deb", {"--raw-extract", package, tree}).status == 0,
            "cannot unpack " + package);
    // dpkg checks no file against the copy's md5sums, so they stay as they were.
    if (changeDefaults) {
        QDirIterator shipped(tree, {"Server.ini"}, QDir::Files, QDirIterator::Subdirectories);
        while (shipped.hasNext())
            writeFile(shipped.next(), "; new defaults\r\n", QIODevice::Append);
    }
    QFile control(tree + "/DEBIAN/control");
    require(control.open(QIODevice::ReadOnly), "no control file");
    QString fields = QString::fromUtf8(control.readAll());
    control.close();
    // Only the Version line is replaced; the pattern needs a newline before it, so it is never the
    // control file's first line.
    fields.replace(QRegularExpression("\nVersion: [^\n]*\n"), "\nVersion: " + newVersion + "\n");
    writeFile(control.fileName(), fields.toUtf8(), QIODevice::Truncate);
    QString copy = QDir(folder).filePath("abanking-update_" + newVersion + ".deb");
    require(testsupport::runProgram("dpkg-deb", {"--build", tree, copy}).status == 0,
            "cannot build " + copy);
    return copy;
}

QString ConffileEra(const QString& package, const QString& folder) {
    const QString tree = QDir(folder).filePath("conffile-era");
    require(testsupport::runProgram("dpkg-deb", {"--raw-extract", package, tree}).status == 0,
            "cannot unpack " + package);
    // Builds a version 5.0 that ships the two settings files as conffiles under /etc, with no
    // maintainer scripts and no md5sums.
    require(QDir().mkpath(tree + "/etc/abanking-update"), "cannot make the settings folder");
    QString conffiles;
    for (const QString name : {"Server.ini", "logins.ini"}) {
        require(QFile::copy(tree + "/usr/share/abanking-update/" + name,
                            tree + "/etc/abanking-update/" + name),
                "no default " + name);
        conffiles += "/etc/abanking-update/" + name + "\n";
    }
    writeFile(tree + "/DEBIAN/conffiles", conffiles.toUtf8(), QIODevice::Truncate);
    // remove's result is not checked, so a control file that is absent is simply skipped.
    for (const QString script : {"preinst", "postinst", "postrm", "md5sums"})
        QFile::remove(tree + "/DEBIAN/" + script);
    QFile control(tree + "/DEBIAN/control");
    require(control.open(QIODevice::ReadOnly), "no control file");
    QString fields = QString::fromUtf8(control.readAll());
    control.close();
    fields.replace(QRegularExpression("\nVersion: [^\n]*\n"), "\nVersion: 5.0\n");
    writeFile(control.fileName(), fields.toUtf8(), QIODevice::Truncate);
    QString copy = QDir(folder).filePath("abanking-update_5.0-conffiles.deb");
    require(testsupport::runProgram("dpkg-deb", {"--build", tree, copy}).status == 0,
            "cannot build " + copy);
    return copy;
}

}  // namespace packagetest
