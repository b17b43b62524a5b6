#!/usr/bin/env bash
# Builds the Debian package and nothing else: installs only what building it needs (on Debian
# 12, as root), builds the program, its icons and documents without tests and benchmarks, makes
# the package and prints its path on the last line.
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

missing_packages() {
    local package
    for package in "${PACKAGES[@]}"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
            echo "$package"
        fi
    done
}

mapfile -t missing < <(missing_packages)
if ((${#missing[@]} > 0)); then
    ((EUID == 0)) || { echo "package.sh: run as root to install: ${missing[*]}" >&2; exit 1; }
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends --no-upgrade "${missing[@]}"
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
rm -f "$BUILD_DIR"/package/*.deb
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package" >/dev/null
realpath "$BUILD_DIR"/package/*.deb
