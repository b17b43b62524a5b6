#pragma once

#include <QString>

namespace packagetest {

// The Debian package that CTest builds before the package tests (cpack -G DEB).
inline const QString kPackage = QStringLiteral(
    ABANKING_TEST_PACKAGE_DIR "/abanking-update_" ABANKING_TEST_VERSION "_amd64.deb");

}  // namespace packagetest
