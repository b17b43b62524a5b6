#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), starts a private test server, runs every benchmark
# program of BUILD_DIR/bench one after the other (each prints its figures) and stops the server
# at the end, also on failure. Exits non-zero when a benchmark failed.
#
# Usage: scripts/bench.sh [BUILD_DIR]     (default: build; or set BUILD_DIR)
# Environment: KOS_TEST_HOST, the loopback address of the test server (default 127.0.0.2).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly BUILD_DIR=${1:-${BUILD_DIR:-build}}

bash scripts/setup.sh "$BUILD_DIR"

# What the benchmarks read: the server script to prepare databases, the fixtures, the server.
export KOS_TEST_HOST=${KOS_TEST_HOST:-127.0.0.2}
export KOS_TEST_SERVER_DIR=$PWD/$BUILD_DIR/bench-server
export KOS_TEST_SERVER_SCRIPT=$PWD/tests/server/server.sh
export KOS_TEST_DATA=$PWD/tests/data
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
readonly SERVER=$KOS_TEST_SERVER_SCRIPT

# A server already running in our folder belongs to another run of this script: leave it alone.
require_own_server() {
    if "$SERVER" status >/dev/null 2>&1; then
        echo "bench.sh: a test server is already running in $KOS_TEST_SERVER_DIR; wait for that run," \
            "or stop it with: KOS_TEST_SERVER_DIR=$KOS_TEST_SERVER_DIR $SERVER stop" >&2
        exit 1
    fi
}

stop_server() {
    "$SERVER" stop >/dev/null 2>&1 || echo "bench.sh: the test server did not stop cleanly" >&2
}

require_own_server
trap stop_server EXIT
"$SERVER" start
eval "$("$SERVER" env)"
# Qt wants a private runtime folder even for its offscreen platform.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$KOS_TEST_SERVER_DIR/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

failed=0
for program in "$BUILD_DIR"/bench/*; do
    [[ -f $program && -x $program ]] || continue
    printf '\n== %s\n' "${program##*/}"
    "$program" || { echo "${program##*/} failed with status $?"; failed=1; }
done
exit "$failed"
