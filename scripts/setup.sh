#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (run as root), then configures and
# builds the program, its tests and benchmarks. Running it again installs nothing that is
# already there and rebuilds only what changed.
#
# Usage: scripts/setup.sh [BUILD_DIR]     (default: build; or set BUILD_DIR)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly BUILD_DIR=${1:-${BUILD_DIR:-build}}

readonly PACKAGES=(
    cmake g++ make pkg-config
    libgtest-dev libbenchmark-dev qt6-base-dev qt6-svg-dev qt6-translations-l10n
    unixodbc unixodbc-dev odbc-postgresql
    postgresql-15 postgresql-client-15 pgbouncer
    mdbtools mdbtools-dev libmdb3
    fonts-liberation fonts-arphic-uming
    dpkg-dev lintian desktop-file-utils man-db
    valgrind
)

# shellcheck source=scripts/debian-packages.sh
source scripts/debian-packages.sh
install_missing_packages -- "${PACKAGES[@]}"

if [[ ! -f $BUILD_DIR/CMakeCache.txt ]]; then
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
