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

# shellcheck source=scripts/own-server.sh
source scripts/own-server.sh

require_own_server
trap stop_server EXIT
"$SERVER" start
eval "$("$SERVER" env)"
use_private_runtime_dir

failed=0
for program in "$BUILD_DIR"/bench/*; do
    [[ -f $program && -x $program ]] || continue
    printf '\n== %s\n' "${program##*/}"
    "$program" || { echo "${program##*/} failed with status $?"; failed=1; }
done
# The time per company at 200 companies, next to the 20 above, and the peak memory.
printf '\n== update_bench, 200 companies\n'
"$BUILD_DIR"/bench/update_bench ABANKING.mdb 200 || { echo "update_bench failed"; failed=1; }
exit "$failed"
