#!/usr/bin/env bash
# Local stand-in for the company's SQL Server: a throwaway PostgreSQL 15 cluster on a private
# Unix socket, behind pgbouncer on $KOS_TEST_HOST:5432, reached through psqlODBC registered as
# the ODBC driver "SQL Server" in a private odbcinst.ini (select it with ODBCSYSINI).
#
# Usage: server.sh start | stop | status | env
#        server.sh create-company NAME [COLUMN_DEFS]
#        server.sh drop-database NAME
#        server.sh sql DB [HOST]         < statements
#        server.sh copy-in DB TABLE [HOST]  < CSV with header
#        server.sh copy-out DB "SELECT ..."   > CSV with header
#
# sql and copy-in run as superuser over the server's own socket; given a HOST, they log in as
# KOS over TCP to HOST:5432 instead, as a client on the network does: to pgbouncer on
# KOS_TEST_HOST, or to a proxy in front of it (the benchmarks' slow link).
#
# Environment: KOS_TEST_HOST (default 127.0.0.2), KOS_TEST_SERVER_DIR (default
# /tmp/bankdir-test-server). Every wait is bounded; nothing outside the state folder changes.
set -euo pipefail

readonly HOST=${KOS_TEST_HOST:-127.0.0.2}
readonly STATE_DIR=${KOS_TEST_SERVER_DIR:-/tmp/bankdir-test-server}
readonly PORT=5432
readonly PG_BIN=/usr/lib/postgresql/15/bin
readonly WAIT_SECONDS=20

readonly PG_DATA=$STATE_DIR/pg
readonly SOCKET_DIR=$STATE_DIR/run
readonly LOG_DIR=$STATE_DIR/log
readonly BOUNCER_DIR=$STATE_DIR/pgbouncer
readonly BOUNCER_INI=$BOUNCER_DIR/pgbouncer.ini
readonly BOUNCER_PID=$BOUNCER_DIR/pgbouncer.pid
readonly ODBC_DIR=$STATE_DIR/odbc
readonly MARKER=$STATE_DIR/.bankdir-test-server

# Login roles of the accounting system and their passwords (test data only).
readonly -A ROLE_PASSWORDS=([KOS]=TRNPMVK [KOSQW]=wqo1993RDBmost)
readonly CHECK_ROLE=KOSQW
readonly CLIENT_ROLE=KOS
readonly DEFAULT_ABANKING_COLUMNS='BA_NO varchar(10), BA_NAME varchar(60), AT_ENAME varchar(120), AT_DCR varchar(60), AT_DOC varchar(60)'

valid_host() {
    [[ $1 =~ ^[A-Za-z0-9.:-]+$ ]]
}

valid_host "$HOST" || { echo "server.sh: invalid KOS_TEST_HOST '$HOST'" >&2; exit 1; }
[[ $STATE_DIR == /?* ]] || { echo "server.sh: KOS_TEST_SERVER_DIR must be an absolute path" >&2; exit 1; }

# Settings of the caller's own PostgreSQL clients must not redirect ours.
while read -r name; do unset "$name"; done < <(compgen -e | grep '^PG' || true)

die() {
    echo "server.sh: $*" >&2
    exit 1
}

# Runs a command as the owner of the server processes: postgres when we are root (PostgreSQL and
# pgbouncer refuse to run as root), otherwise the calling user.
as_server_user() {
    if ((EUID == 0)); then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

validate_name() {
    [[ $1 =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || die "invalid database name: '$1' (letters, digits, underscore)"
}

# psql as superuser over the private socket; extra arguments follow.
superuser_psql() {
    local database=$1
    shift
    PGOPTIONS="-c client_min_messages=warning" PGCONNECT_TIMEOUT=$WAIT_SECONDS \
        "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
        -h "$SOCKET_DIR" -p "$PORT" -U postgres -d "$database" "$@"
}

# psql for DB: as superuser over the private socket, or given a HOST, as the client login over
# TCP to HOST:$PORT (pgbouncer serves DB under its own name); extra arguments follow.
database_psql() {
    local database=$1 host=$2
    shift 2
    if [[ -z $host ]]; then
        superuser_psql "${database,,}" "$@"
    else
        valid_host "$host" || die "invalid host: '$host'"
        PGPASSWORD=${ROLE_PASSWORDS[$CLIENT_ROLE]} PGCONNECT_TIMEOUT=$WAIT_SECONDS \
            "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
            -h "$host" -p "$PORT" -U "$CLIENT_ROLE" -d "$database" "$@"
    fi
}

host_accepts_connections() {
    timeout 2 bash -c "exec 3<>/dev/tcp/$HOST/$PORT" 2>/dev/null
}

# True when PID is a live (not zombie) process named NAME; guards against stale pid files.
process_alive() {
    local pid=$1 name=$2 stat
    [[ $pid =~ ^[0-9]+$ ]] && stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ $stat == "$pid ($name) "* && $stat != "$pid ($name) Z"* ]]
}

# pid_from FILE NAME: prints the pid on FILE's first line when that process is alive.
pid_from() {
    local pid
    [[ -f $1 ]] && read -r pid <"$1" 2>/dev/null && process_alive "$pid" "$2" || return 1
    echo "$pid"
}

postgres_running() {
    pid_from "$PG_DATA/postmaster.pid" postgres >/dev/null
}

bouncer_pid() {
    pid_from "$BOUNCER_PID" pgbouncer
}

bouncer_running() {
    bouncer_pid >/dev/null
}

# Login through pgbouncer as the program does; succeeds once pgbouncer serves DATABASE.
bouncer_login_works() {
    PGPASSWORD=${ROLE_PASSWORDS[$CHECK_ROLE]} PGCONNECT_TIMEOUT=2 "$PG_BIN/psql" -X -q -At \
        -h "$HOST" -p "$PORT" -U "$CHECK_ROLE" -d "$1" -c 'select 1' >/dev/null 2>&1
}

bouncer_stopped() {
    ! bouncer_running
}

stop_processes() {
    local pid
    if pid=$(bouncer_pid); then
        kill -TERM "$pid" 2>/dev/null || true
        wait_for "$WAIT_SECONDS" bouncer_stopped || kill -KILL "$pid" 2>/dev/null || true
    fi
    if postgres_running; then
        as_server_user "$PG_BIN/pg_ctl" stop -D "$PG_DATA" -m fast -w -t "$WAIT_SECONDS" >/dev/null 2>&1 ||
            as_server_user "$PG_BIN/pg_ctl" stop -D "$PG_DATA" -m immediate -w -t "$WAIT_SECONDS" >/dev/null 2>&1 ||
            true
    fi
}

# Removes the state folder, but only one that this script made (or an empty one).
remove_state_dir() {
    [[ -e $STATE_DIR ]] || return 0
    if [[ ! -f $MARKER && -n $(ls -A "$STATE_DIR" 2>/dev/null) ]]; then
        die "'$STATE_DIR' exists and was not made by this script; remove it or set KOS_TEST_SERVER_DIR"
    fi
    rm -rf -- "$STATE_DIR"
}

odbc_driver_path() {
    local path candidate
    path=$(dpkg -L odbc-postgresql 2>/dev/null | grep '/psqlodbcw\.so$' | head -n1 || true)
    for candidate in /usr/lib/*/odbc/psqlodbcw.so; do
        [[ -z $path && -f $candidate ]] && path=$candidate
    done
    [[ -n $path && -f $path ]] || die "psqlODBC's psqlodbcw.so not found (install odbc-postgresql)"
    echo "$path"
}

write_odbc_config() {
    mkdir -p "$ODBC_DIR"
    cat >"$ODBC_DIR/odbcinst.ini" <<EOF
[SQL Server]
Description = psqlODBC (Unicode) standing in for SQL Server
Driver = $(odbc_driver_path)
EOF
    : >"$ODBC_DIR/odbc.ini"
}

write_bouncer_config() {
    local role
    mkdir -p "$BOUNCER_DIR"
    : >"$BOUNCER_DIR/userlist.txt"
    for role in "${!ROLE_PASSWORDS[@]}"; do
        printf '"%s" "%s"\n' "$role" "${ROLE_PASSWORDS[$role]}" >>"$BOUNCER_DIR/userlist.txt"
    done
    # [databases] comes last so that company databases are added by appending a line.
    cat >"$BOUNCER_INI" <<EOF
[pgbouncer]
listen_addr = $HOST
listen_port = $PORT
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $BOUNCER_DIR/userlist.txt
pool_mode = session
ignore_startup_parameters = extra_float_digits
; a database dropped and made again must not be served by a dead pooled connection
server_check_delay = 0
max_client_conn = 500
default_pool_size = 50
logfile = $LOG_DIR/pgbouncer.log
pidfile = $BOUNCER_PID

[databases]
EOF
    chmod 600 "$BOUNCER_DIR/userlist.txt"
    [[ $EUID != 0 ]] || chown -R postgres: "$BOUNCER_DIR"
}

init_cluster() {
    mkdir -p "$PG_DATA" "$SOCKET_DIR" "$LOG_DIR"
    chmod 700 "$PG_DATA"
    [[ $EUID != 0 ]] || chown postgres: "$PG_DATA" "$SOCKET_DIR" "$LOG_DIR"
    as_server_user test -w "$PG_DATA" ||
        die "the postgres user cannot write to '$PG_DATA'; choose a KOS_TEST_SERVER_DIR it can reach"
    as_server_user "$PG_BIN/initdb" -D "$PG_DATA" -U postgres --auth=trust -E UTF8 \
        --locale=C.UTF-8 --no-sync --no-instructions >"$LOG_DIR/initdb.log" 2>&1 ||
        die "initdb failed: $(tail -n 5 "$LOG_DIR/initdb.log")"
    cat >>"$PG_DATA/postgresql.conf" <<EOF
listen_addresses = ''
port = $PORT
unix_socket_directories = '$SOCKET_DIR'
fsync = off
synchronous_commit = off
full_page_writes = off
# pgbouncer keeps one idle server connection per database it has served: room for the
# benchmark's 200 company databases besides the tests' own.
max_connections = 400
# Emptied and refilled tables keep their rows in insertion order (tests read them by ctid).
autovacuum = off
# A prepared statement is planned once and the plan reused, as SQL Server does with one; by
# default PostgreSQL plans its first five executions anew, a few milliseconds each for an
# insert of 2,000 parameters.
plan_cache_mode = force_generic_plan
EOF
}

bouncer_reloads() {
    grep -c 'got SIGHUP' "$LOG_DIR/pgbouncer.log" 2>/dev/null || true
}

bouncer_reloaded_since() {
    (($(bouncer_reloads) > $1))
}

# pgbouncer reads its configuration again in the same step that logs the signal, so once the
# log line is there, the next login sees the new [databases].
reload_bouncer() {
    local before
    before=$(bouncer_reloads)
    kill -HUP "$(bouncer_pid)"
    wait_for "$WAIT_SECONDS" bouncer_reloaded_since "$before" ||
        die "pgbouncer did not reload its configuration; see $LOG_DIR/pgbouncer.log"
}

# Adds NAME to pgbouncer's databases (mapped onto lower(NAME)) and reloads it.
publish_database() {
    local name=$1
    if ! grep -q "^$name = " "$BOUNCER_INI"; then
        echo "$name = host=$SOCKET_DIR port=$PORT dbname=${name,,}" >>"$BOUNCER_INI"
    fi
    if bouncer_running; then
        reload_bouncer
        wait_for "$WAIT_SECONDS" bouncer_login_works "$name" ||
            die "pgbouncer does not serve database $name; see $LOG_DIR/pgbouncer.log"
    fi
}

# Creates (or recreates empty) the PostgreSQL database lower(NAME) with schema dbo searched
# first, both login roles allowed to read, write and create, then runs EXTRA_SQL in it.
create_database() {
    local name=$1 extra_sql=${2:-} database=${1,,}
    superuser_psql postgres >/dev/null <<EOF
DROP DATABASE IF EXISTS $database WITH (FORCE);
CREATE DATABASE $database OWNER kos_owners;
ALTER DATABASE $database SET search_path = dbo, public;
\\connect $database
CREATE SCHEMA dbo AUTHORIZATION kos_owners;
GRANT ALL ON SCHEMA dbo, public TO "KOS", "KOSQW";
ALTER DEFAULT PRIVILEGES FOR ROLE postgres, kos_owners, "KOS", "KOSQW" IN SCHEMA dbo, public
    GRANT ALL ON TABLES TO "KOS", "KOSQW";
ALTER DEFAULT PRIVILEGES FOR ROLE postgres, kos_owners, "KOS", "KOSQW" IN SCHEMA dbo, public
    GRANT ALL ON SEQUENCES TO "KOS", "KOSQW";
SET search_path = dbo, public;
SET ROLE kos_owners;
$extra_sql
EOF
    publish_database "$name"
}

# Both login roles belong to kos_owners, which owns the test databases' objects, so either
# role may also alter, empty or drop tables the other one made.
create_roles() {
    local role sql='CREATE ROLE kos_owners NOLOGIN;'
    for role in "${!ROLE_PASSWORDS[@]}"; do
        sql+=" CREATE ROLE \"$role\" LOGIN PASSWORD '${ROLE_PASSWORDS[$role]}' IN ROLE kos_owners;"
    done
    superuser_psql postgres -c "$sql" >/dev/null
}

# Ends the wait for pgbouncer early when it gave up (e.g. the address cannot be bound).
bouncer_listening_or_failed() {
    host_accepts_connections || grep -q ' FATAL ' "$LOG_DIR/pgbouncer.log" 2>/dev/null
}

cmd_start() {
    if postgres_running && bouncer_running; then
        echo "test server already running on $HOST:$PORT ($STATE_DIR)"
        return 0
    fi
    # Whatever is left from a crashed run goes; then the address must be free.
    stop_processes
    remove_state_dir
    if host_accepts_connections; then
        die "$HOST:$PORT is already in use by another program; stop it or set KOS_TEST_HOST to another loopback address"
    fi
    ((${#SOCKET_DIR} < 90)) || die "KOS_TEST_SERVER_DIR '$STATE_DIR' is too long for a Unix socket path"

    # A start that fails half-way leaves no processes behind (the logs stay for reading).
    trap stop_processes EXIT
    mkdir -p "$STATE_DIR"
    chmod 755 "$STATE_DIR"
    : >"$MARKER"
    init_cluster
    # The daemons must not inherit the lock (fd 9).
    as_server_user "$PG_BIN/pg_ctl" start -D "$PG_DATA" -l "$LOG_DIR/postgres.log" -w \
        -t "$WAIT_SECONDS" >/dev/null 9>&- ||
        die "PostgreSQL did not start: $(tail -n 5 "$LOG_DIR/postgres.log")"

    create_roles
    write_bouncer_config
    write_odbc_config
    as_server_user /usr/sbin/pgbouncer -d -q "$BOUNCER_INI" 9>&- ||
        die "pgbouncer did not start: $(tail -n 5 "$LOG_DIR/pgbouncer.log" 2>/dev/null)"
    wait_for "$WAIT_SECONDS" bouncer_listening_or_failed
    host_accepts_connections ||
        die "pgbouncer does not accept connections on $HOST:$PORT: $(tail -n 5 "$LOG_DIR/pgbouncer.log")"

    create_database Master
    create_database QWKEYDBKO50 'CREATE TABLE dbo.PCOMPANY (CP_KEYID varchar(20), CP_KIND varchar(2));'
    trap - EXIT
    echo "test server running on $HOST:$PORT ($STATE_DIR)"
}

cmd_stop() {
    stop_processes
    if postgres_running || bouncer_running; then
        die "test server processes did not stop"
    fi
    remove_state_dir
}

cmd_status() {
    local code=0
    if postgres_running; then echo "postgres:  running ($PG_DATA)"; else echo "postgres:  stopped"; code=3; fi
    if bouncer_running; then echo "pgbouncer: running on $HOST:$PORT"; else echo "pgbouncer: stopped"; code=3; fi
    if ((code == 0)); then
        echo "databases:"
        sed -n '/^\[databases\]/,$p' "$BOUNCER_INI" | sed '1d; s/ = .*dbname=/ -> /; s/^/  /'
    fi
    return "$code"
}

cmd_env() {
    printf 'export ODBCSYSINI=%q\n' "$ODBC_DIR"
    printf 'export KOS_TEST_HOST=%q\n' "$HOST"
    printf 'export KOS_TEST_SERVER_DIR=%q\n' "$STATE_DIR"
}

cmd_create_company() {
    (($# >= 1 && $# <= 2)) || die "usage: server.sh create-company NAME [COLUMN_DEFS]"
    validate_name "$1"
    local columns=${2:-$DEFAULT_ABANKING_COLUMNS}
    [[ $columns != *';'* ]] || die "column definitions must not contain ';'"
    create_database "$1" "CREATE TABLE dbo.abanking ($columns);"
}

cmd_drop_database() {
    (($# == 1)) || die "usage: server.sh drop-database NAME"
    validate_name "$1"
    superuser_psql postgres -c "DROP DATABASE IF EXISTS ${1,,} WITH (FORCE)"
    sed -i "/^$1 = /d" "$BOUNCER_INI"
    ! bouncer_running || reload_bouncer
}

cmd_sql() {
    (($# == 1 || $# == 2)) || die "usage: server.sh sql DB [HOST] < statements"
    validate_name "$1"
    database_psql "$1" "${2:-}" -f -
}

validate_table() {
    [[ $1 =~ ^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?$ ]] || die "invalid table name: '$1'"
}

cmd_copy_in() {
    (($# == 2 || $# == 3)) || die "usage: server.sh copy-in DB TABLE [HOST] < csv"
    validate_name "$1"
    validate_table "$2"
    database_psql "$1" "${3:-}" -c "COPY $2 FROM STDIN WITH (FORMAT csv, HEADER true)"
}

cmd_copy_out() {
    (($# == 2)) || die "usage: server.sh copy-out DB \"SELECT ...\""
    validate_name "$1"
    superuser_psql "${1,,}" -c "COPY ($2) TO STDOUT WITH (FORMAT csv, HEADER true)"
}

# Mutating commands take turns so that concurrent callers cannot interleave config edits.
lock_state() {
    mkdir -p "$(dirname "$STATE_DIR")"
    exec 9>"$STATE_DIR.lock"
    flock -w "$WAIT_SECONDS" 9 || die "another server.sh is still busy with $STATE_DIR"
}

require_running() {
    postgres_running || die "test server is not running (run: server.sh start)"
}

main() {
    local command=${1:-}
    (($# == 0)) || shift
    case $command in
    start)
        lock_state
        cmd_start
        ;;
    stop)
        lock_state
        cmd_stop
        ;;
    status) cmd_status ;;
    env) cmd_env ;;
    create-company)
        require_running
        lock_state
        cmd_create_company "$@"
        ;;
    drop-database)
        require_running
        lock_state
        cmd_drop_database "$@"
        ;;
    sql)
        require_running
        cmd_sql "$@"
        ;;
    copy-in)
        require_running
        cmd_copy_in "$@"
        ;;
    copy-out)
        require_running
        cmd_copy_out "$@"
        ;;
    *) sed -n '/^# Usage:/,/^# Environment/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
}

main "$@"
