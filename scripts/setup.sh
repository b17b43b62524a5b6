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
    ((EUID == 0)) || { echo "setup.sh: run as root to install: ${missing[*]}" >&2; exit 1; }
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-upgrade "${missing[@]}"
fi

if [[ ! -f $BUILD_DIR/CMakeCache.txt ]]; then
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
