#!/usr/bin/env bash
# Builds the Debian package and nothing else: installs only what building it needs (on Debian
# 12, as root), builds the program, its icons and documents without tests and benchmarks, makes
# the package and ends by printing the exact command that installs it.
#
# Usage: scripts/package.sh [BUILD_DIR]     (default: build-package; or set BUILD_DIR)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly BUILD_DIR=${1:-${BUILD_DIR:-build-package}}

# The compiler and build tools, the libraries the program is built against, the icons' drawing
# tool (Qt SVG), and dpkg-shlibdeps and file, with which cpack finds the package's dependencies.
readonly PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-svg-dev unixodbc-dev mdbtools-dev
    dpkg-dev file
)

# shellcheck source=scripts/debian-packages.sh
source scripts/debian-packages.sh
install_missing_packages --no-install-recommends -- "${PACKAGES[@]}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
rm -f "$BUILD_DIR"/package/*.deb
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package" >/dev/null
package=$(realpath "$BUILD_DIR"/package/*.deb)
echo "Built $package. Install it (as root) with:"
echo "apt install $package"
