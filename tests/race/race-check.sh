#!/usr/bin/env bash
# The race check: runs the tests of the code that workers of a parallel run share under
# valgrind's helgrind, which reports two threads touching the same memory without an order
# between them, whatever the timing of the run. Fails on any report.
#
# Usage: tests/race/race-check.sh BUILD_DIR
set -euo pipefail

readonly BUILD_DIR=${1:?usage: race-check.sh BUILD_DIR}
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

check() {
    local program=$1 filter=$2
    echo "== helgrind: $program --gtest_filter=$filter"
    valgrind --tool=helgrind --error-exitcode=1 --suppressions="$HERE/helgrind.supp" \
        "$BUILD_DIR/tests/$program" --gtest_filter="$filter"
}

check test_db 'SharedSourceRows.*'
check test_update 'CompanyWorkers.*:DirectoryChanges.WorkersCompareWithOneSharedDirectory'
