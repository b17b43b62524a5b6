#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), starts a private test server, runs the benchmarks one
# after the other (each prints its figures): insert_bench; update_bench over 20 companies on the
# LAN, over 3 companies through a link with 1 ms each way (one company at a time and 4 at once),
# and over 200 companies. Then it prints the program's goals again together, each met or not,
# and stops the server, also on failure. Exits non-zero when a benchmark failed.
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

# Every benchmark's output, for the goal lines at the end; it goes with the server's folder.
readonly OUTPUT=$KOS_TEST_SERVER_DIR/bench-output.txt
failed=0

# run_bench PROGRAM [ARGUMENTS...]
run_bench() {
    printf '\n== %s\n' "$*"
    "$BUILD_DIR/bench/$1" "${@:2}" | tee -a "$OUTPUT" || { echo "$1 failed"; failed=1; }
}

run_bench insert_bench
# Unattended runs, one company at a time unless --jobs says more.
run_bench update_bench --jobs 1
run_bench update_bench --delay-ms 1 --jobs 4 ABANKING.mdb 3
# The time per company at 200 companies next to that at 20, and the peak memory.
run_bench update_bench --jobs 1 ABANKING.mdb 200

printf '\n== goals\n'
grep '^goal ' "$OUTPUT" || echo "no goal line: a benchmark failed"
exit "$failed"
