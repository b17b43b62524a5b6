#!/usr/bin/env bash
# Shows the program's one job on a local demo server: sets up and builds (scripts/setup.sh),
# starts the test server with a key database, a few company databases holding old bank
# directory rows and the reference company database, puts Server.ini and ABANKING.mdb beside
# the built program and runs it: its window when there is a display, otherwise an unattended
# run. Prints every company's bank directory before and after; stops the server at the end,
# also on failure. Exits with the program's status.
#
# Usage: scripts/demo.sh [BUILD_DIR]     (default: build; or set BUILD_DIR)
# Environment: KOS_TEST_HOST, the loopback address of the demo server (default 127.0.0.2).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
readonly BUILD_DIR=${1:-${BUILD_DIR:-build}}

export KOS_TEST_HOST=${KOS_TEST_HOST:-127.0.0.2}
export KOS_TEST_SERVER_DIR=$PWD/$BUILD_DIR/demo-server
readonly SERVER=tests/server/server.sh
readonly PROGRAM_DIR=$BUILD_DIR/src
readonly PROGRAM=$PROGRAM_DIR/abanking-update

# The company list of the key database: kind, key and the company database that they name.
readonly COMPANY_ROWS=(
    "T 0001 QWKO500001"
    "S 0002 SQWKO500002"
    "t 0003 QWKO500003"
    "T S0001 QWKO50S0001"
)

heading() {
    printf '\n== %s\n' "$*"
}

# shellcheck source=scripts/own-server.sh
source scripts/own-server.sh

# old_rows PREFIX COUNT: a CSV of COUNT old bank directory rows whose codes start with PREFIX.
old_rows() {
    local i
    echo "BA_NO,BA_NAME,AT_ENAME,AT_DCR,AT_DOC"
    for ((i = 1; i <= $2; ++i)); do
        printf '%s%02d,舊資料銀行第%d分行,Old Data Bank Branch %d,臺北市中正區,02-0000-00%02d\n' \
            "$1" "$i" "$i" "$i" "$i"
    done
}

scalar() {
    "$SERVER" copy-out "$1" "$2" | tail -n +2
}

show_directories() {
    local row kind key database
    printf '  %-12s %6s   %s\n' database rows "first row (BA_NO, BA_NAME, AT_ENAME)"
    for row in "${COMPANY_ROWS[@]}"; do
        read -r kind key database <<<"$row"
        printf '  %-12s %6s   %s\n' "$database" \
            "$(scalar "$database" "SELECT count(*) FROM dbo.abanking")" \
            "$(scalar "$database" "SELECT BA_NO, BA_NAME, AT_ENAME FROM dbo.abanking ORDER BY ctid LIMIT 1")"
    done
}

create_demo_databases() {
    local row kind key database rows=2 companies="CP_KEYID,CP_KIND"$'\n'
    for row in "${COMPANY_ROWS[@]}"; do
        read -r kind key database <<<"$row"
        "$SERVER" create-company "$database"
        old_rows "OLD$key" "$rows" | "$SERVER" copy-in "$database" dbo.abanking
        companies+="$key,$kind"$'\n'
        rows=$((rows + 1))
    done
    printf '%s' "$companies" | "$SERVER" copy-in QWKEYDBKO50 dbo.PCOMPANY
}

# Server.ini names the demo server; the login settings file DATA/logins.ini comes with the
# build; the bank directory source lies beside the program.
place_program_files() {
    printf 'ServerName=%s\r\n' "$KOS_TEST_HOST" >"$PROGRAM_DIR/DATA/Server.ini"
    cp tests/data/ABANKING.mdb "$PROGRAM_DIR/ABANKING.mdb"
}

run_program() {
    local status=0
    if [[ -n ${DISPLAY:-} ]]; then
        heading "The program's window: press the start button, confirm, then exit"
        "$PROGRAM" || status=$?
    else
        heading "No display: $PROGRAM --unattended"
        use_private_runtime_dir
        "$PROGRAM" --unattended || status=$?
    fi
    echo "exit status: $status"
    return "$status"
}

main() {
    heading "Setting up and building ($BUILD_DIR)"
    bash scripts/setup.sh "$BUILD_DIR"

    heading "Starting the demo server on $KOS_TEST_HOST"
    require_own_server
    trap stop_server EXIT
    "$SERVER" start
    eval "$("$SERVER" env)"
    create_demo_databases
    place_program_files

    heading "Company list: PCOMPANY of QWKEYDBKO50"
    "$SERVER" copy-out QWKEYDBKO50 "SELECT CP_KIND, CP_KEYID FROM dbo.PCOMPANY ORDER BY ctid" |
        sed 's/^/  /'
    heading "Bank directories before the update (source: $PROGRAM_DIR/ABANKING.mdb)"
    show_directories

    local status=0
    run_program || status=$?

    heading "Bank directories after the update"
    show_directories
    return "$status"
}

main
