#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/Process.h"

namespace packagetest {

// A file tree and dpkg database of the test's own (dpkg --root), to install, upgrade and purge
// the package without touching the system. The maintainer scripts run outside a chroot with
// DPKG_ROOT set (dpkg's --force-script-chrootless), in a mount namespace whose /etc/group also
// knows the program's group; so nothing system-wide changes. Needs root.
class ScratchRoot {
  public:
    ScratchRoot();

    // Whether this process may do it (root); tests skip without.
    static bool possible();

    // dpkg with arguments on this root, standard input closed: nobody answers a question.
    [[nodiscard]] testsupport::Finished dpkg(const QStringList& arguments) const;

    // The package's state in this root's database ("install ok installed"), empty when none.
    [[nodiscard]] QString packageStatus() const;

    // path (absolute, as installed) inside this root.
    [[nodiscard]] QString path(const QString& installedPath) const;

    // The group id that the program's group has in this root's groups.
    [[nodiscard]] gid_t programGroup() const { return programGroup_; }

  private:
    QTemporaryDir folder_;  // root/ and group
    gid_t programGroup_ = 0;
};

// A copy of package in folder, version newVersion, whose shipped Server.ini (wherever the package
// puts it) ends in one more line when changeDefaults; returns the copy's path.
QString Repackaged(const QString& package, const QString& folder, const QString& newVersion,
                   bool changeDefaults);

// A copy of package in folder as packages before 5.1 were made: version 5.0, the settings'
// defaults shipped in /etc/abanking-update as dpkg conffiles, no maintainer scripts; returns the
// copy's path.
QString ConffileEra(const QString& package, const QString& folder);

}  // namespace packagetest
