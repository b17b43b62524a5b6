# shellcheck shell=bash
# Sourced by the scripts that run a private test server for themselves (demo.sh, bench.sh).
# Needs SERVER (the path of tests/server/server.sh) and KOS_TEST_SERVER_DIR.

# A server already running in our folder belongs to another run of the same script: leave it
# alone rather than stop it at our end.
require_own_server() {
    if "$SERVER" status >/dev/null 2>&1; then
        echo "$(basename "$0"): a test server is already running in $KOS_TEST_SERVER_DIR; wait for" \
            "that run, or stop it with: KOS_TEST_SERVER_DIR=$KOS_TEST_SERVER_DIR $SERVER stop" >&2
        exit 1
    fi
}

stop_server() {
    "$SERVER" stop >/dev/null 2>&1 || echo "$(basename "$0"): the test server did not stop cleanly" >&2
}

# Qt wants a private runtime folder even for its offscreen platform; one inside the server's
# folder goes away with it.
use_private_runtime_dir() {
    if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
        export XDG_RUNTIME_DIR=$KOS_TEST_SERVER_DIR/runtime
        mkdir -m 700 "$XDG_RUNTIME_DIR"
    fi
}
