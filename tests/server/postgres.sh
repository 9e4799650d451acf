#!/usr/bin/env bash
# A PostgreSQL 15 of the tests' own: its data directory, log and socket in DIR, listening on
# 127.0.0.1 only at PORT, started with pg_ctl (not as a system service). PostgreSQL refuses to run
# as root, so under root (CI) it runs as the unprivileged user hemorune-test, made here if missing.
#   tests/server/postgres.sh start DIR PORT   prints the database's URL, and writes it to DIR/url
#   tests/server/postgres.sh stop DIR
set -u
bin=/usr/lib/postgresql/15/bin
database=hemorune_scores

fail() {
    echo "postgres.sh: $*" >&2
    exit 1
}

# Sets `user` and `as_user` (the command prefix that runs a program as that user).
chooseUser() {
    if [ "$(id -u)" != 0 ]; then
        user=$(id -un)
        as_user=()
        return
    fi
    user=hemorune-test
    # Another test run may be adding the user at the same moment: useradd then finds its files
    # locked, and the user exists a moment later.
    for _ in 1 2 3 4 5; do
        id -u "$user" >/dev/null 2>&1 && break
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$user" 2>/dev/null || sleep 1
    done
    id -u "$user" >/dev/null 2>&1 || user=nobody
    as_user=(runuser -u "$user" --)
}

# A server left running in DIR by an interrupted run.
stopServer() {
    local data=$1
    [ -f "$data/postmaster.pid" ] || return 0
    local owner
    owner=$(stat -c %U "$data")
    if [ "$(id -u)" = 0 ]; then
        runuser -u "$owner" -- "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
    else
        "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
    fi
}

start() {
    local dir=$1 port=$2
    case $port in
    '' | *[!0-9]*) fail "the port '$port' is not a number" ;;
    esac
    [ -x "$bin/initdb" ] || fail "no PostgreSQL 15 in $bin (Debian's postgresql-15)"
    mkdir -p "$dir" || fail "cannot make $dir"
    dir=$(cd "$dir" && pwd)
    local data=$dir/data
    # The socket's path has room for about 100 bytes.
    [ ${#dir} -le 80 ] || fail "the folder's path $dir is too long for a socket"
    stopServer "$data"
    rm -rf "$data" "$dir/url" "$dir/log"
    chooseUser
    chown "$user" "$dir" || fail "cannot give $dir to $user"
    "${as_user[@]}" test -w "$dir" ||
        fail "$user cannot reach $dir (each folder above it must be open to others)"
    cd "$dir" || fail "cannot enter $dir"

    # --no-sync only spares initdb's own flushes; the server keeps fsync on, which the tests of
    # durability rely on.
    "${as_user[@]}" "$bin/initdb" -D "$data" -U "$user" --auth=trust -E UTF8 --locale=C \
        --no-sync >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(tail -5 "$dir/initdb.log")"
    # The log also as JSON lines, in one file that never rotates: the store's plan tests read the
    # plans auto_explain logs there (through pg_read_file, so a server elsewhere works too).
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
fsync = on
synchronous_commit = on
shared_buffers = 128MB
max_connections = 200
max_wal_size = 2GB
wal_level = minimal
max_wal_senders = 0
logging_collector = on
log_destination = 'stderr,jsonlog'
log_directory = 'log'
log_filename = 'postgresql'
log_rotation_age = 0
log_rotation_size = 0
CONF
    "${as_user[@]}" "$bin/pg_ctl" -D "$data" -l "$dir/log" -w -t 60 start >/dev/null ||
        fail "the server did not start: $(tail -5 "$dir/log")"
    "${as_user[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U "$user" "$database" ||
        fail "createdb failed"
    local url="postgresql://$user@127.0.0.1:$port/$database"
    echo "$url" >"$dir/url.new" && mv "$dir/url.new" "$dir/url"
    echo "$url"
}

stop() {
    local dir=$1
    [ -d "$dir" ] || return 0
    rm -f "$dir/url"
    stopServer "$dir/data" || fail "the server in $dir did not stop"
}

case ${1:-} in
start)
    [ $# = 3 ] || fail "usage: postgres.sh start DIR PORT"
    start "$2" "$3"
    ;;
stop)
    [ $# = 2 ] || fail "usage: postgres.sh stop DIR"
    stop "$2"
    ;;
*) fail "usage: postgres.sh start DIR PORT | stop DIR" ;;
esac
