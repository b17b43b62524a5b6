#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test, one at a time; CTest starts the
# local test server before the first test that needs it and stops it at the end.
#
# Usage: scripts/test.sh [BUILD_DIR]     (default: build; or set BUILD_DIR)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly BUILD_DIR=${1:-${BUILD_DIR:-build}}

bash scripts/setup.sh "$BUILD_DIR"
exec ctest --test-dir "$BUILD_DIR" --output-on-failure
