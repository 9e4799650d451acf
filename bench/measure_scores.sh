#!/usr/bin/env bash
# The score server under load, on this machine alone: every server listens on 127.0.0.1, every
# client is here, and every phase is bounded in requests and in time.
#   (a) submissions of distinct robot games of 4 to 5 minutes (bench_robot_games, one seed each,
#       made once a run in the temporary folder; the robot's games end by its death after about
#       4.5 minutes at most, so seeds of shorter games are passed over), RATE a second for
#       SECONDS, each an open-loop curl: the answer's p50 and p99 (target p99 <= 1 s);
#   (b) meanwhile GET /api/scores with wrk --latency at 64 connections (target p99 <= 20 ms);
#   first on SQLite (one server), then on PostgreSQL (tests/server/postgres.sh) with two servers
#   on one database: the submissions alternate between them, and wrk runs on both at 32
#   connections each;
#   (c) at a million entries, filled directly in the database after the store made its schema
#       (a recursive CTE in SQLite, generate_series in PostgreSQL): pages of GET /api/scores (the
#       first, pages deep behind `after`, the day's and the week's) and /around, each by wrk at 64
#       connections for READ_SECONDS (target p99 <= 20 ms).
# All the clients are on 127.0.0.1, so the server is started with the per-address limits raised
# (--submissions-per-minute, --max-connections-per-address); the other limits keep their defaults.
# Prints a table; the load average is printed with it, since other work on the machine moves it.
#   bench/measure_scores.sh [BUILD_DIR]     (build)
#     HEMORUNE_BENCH_PORT     first of three ports: PostgreSQL, then the servers (18400)
#     HEMORUNE_BENCH_RATE     submissions a second (4)
#     HEMORUNE_BENCH_SECONDS  length of (a) and (b) (60)
#     HEMORUNE_BENCH_FRAMES   the robot's frames of play a game, 16 ms each (18750: 5 minutes)
#     HEMORUNE_BENCH_MIN_FRAMES  the fewest frames of a game kept (15000: 4 minutes)
#     HEMORUNE_BENCH_ENTRIES  entries of (c) (1000000)
#     HEMORUNE_BENCH_READ_SECONDS  each read of (c) (10)
#     HEMORUNE_BENCH_DATABASES     "sqlite postgresql" or either
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
port=${HEMORUNE_BENCH_PORT:-18400}
rate=${HEMORUNE_BENCH_RATE:-4}
seconds=${HEMORUNE_BENCH_SECONDS:-60}
frames=${HEMORUNE_BENCH_FRAMES:-18750}
min_frames=${HEMORUNE_BENCH_MIN_FRAMES:-15000}
entries=${HEMORUNE_BENCH_ENTRIES:-1000000}
read_seconds=${HEMORUNE_BENCH_READ_SECONDS:-10}
databases=${HEMORUNE_BENCH_DATABASES:-sqlite postgresql}
games_count=$((rate * seconds))
scores=$build/tools/hemorune-scores
for tool in wrk curl sqlite3 psql; do
    command -v "$tool" >/dev/null || { echo "measure_scores: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target hemorune-scores hemorune-replay bench_robot_games -j2 >/dev/null

# The PostgreSQL folder's path is opened to its unprivileged user (postgres.sh runs it as one
# under root).
tmp=$(mktemp -d /tmp/hemorune-bench-scores-XXXXXX)
chmod 755 "$tmp"
server_pids=()
postgres_dir=
cleanup() {
    for pid in "${server_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$postgres_dir" ]; then
        bash "$here/tests/server/postgres.sh" stop "$postgres_dir" || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# The games, once a run: two processes of half the games each (seeds from 1 and from 1000001),
# one for each core.
echo "measure_scores: making $games_count robot games of $min_frames to $frames frames" >&2
half=$((games_count / 2))
"$build/bench/bench_robot_games" "$tmp/games" 1 "$half" "$frames" "$min_frames" >&2 &
maker=$!
"$build/bench/bench_robot_games" "$tmp/games" 1000001 $((games_count - half)) "$frames" \
    "$min_frames" >&2
wait "$maker"
mapfile -t games < <(find "$tmp/games" -name '*.hemorune-replay' | sort -V)
game_minutes=$("$build/tools/hemorune-replay" info "${games[@]}" 2>/dev/null |
    sed -n 's/^  frames *\([0-9]*\)$/\1/p' |
    awk '{ s += $1; if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
         END { if (NR) printf "%.1f to %.1f min, mean %.1f", min*16/60000, max*16/60000, s*16/60000/NR }')
game_ends=$("$build/tools/hemorune-replay" info "${games[@]}" 2>/dev/null |
    sed -n 's/.*ended: //p' | sort | uniq -c | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
game_bytes=$(du -cb "${games[@]}" | tail -n 1 | cut -f1)

# start_server NAME PORT DATABASE: in the background, waiting for its port.
start_server() {
    local name=$1 server_port=$2 database=$3
    "$scores" serve --listen "127.0.0.1:$server_port" --database "$database" \
        --submissions-per-minute 100000 --max-connections-per-address 1000 \
        >"$tmp/$name.out" 2>"$tmp/$name.err" &
    server_pids+=($!)
    for _ in $(seq 100); do
        grep -q 'listening on' "$tmp/$name.out" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "measure_scores: the server $name did not start: $(cat "$tmp/$name.err")" >&2
    exit 1
}

stop_servers() {
    for pid in "${server_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    server_pids=()
}

# submit_games OUT URL...: RATE games a second on a fixed schedule (a slow answer delays none of
# the others), the URLs in turn; each answer's status and seconds to OUT.
submit_games() {
    local out=$1
    shift
    local urls=("$@") start now due i=0
    start=$(date +%s%N)
    for game in "${games[@]}"; do
        due=$((start + i * 1000000000 / rate))
        now=$(date +%s%N)
        if [ "$due" -gt "$now" ]; then
            sleep "$(printf '0.%09d' $((due - now)))"
        fi
        curl -s -o /dev/null --max-time 30 -w '%{http_code} %{time_total}\n' \
            -H 'Content-Type: application/octet-stream' --data-binary @"$game" \
            "${urls[i % ${#urls[@]}]}/api/games" >>"$out" &
        i=$((i + 1))
    done
    wait
}

# Percentiles of the seconds in column 2 of FILE: "p50 p99 max" in ms, and the statuses.
submission_figures() {
    sort -k2 -g "$1" | awk '{ t[NR] = $2 * 1000; s[$1]++ }
        END {
            p50 = t[int((NR - 1) * 0.50) + 1]; p99 = t[int((NR - 1) * 0.99) + 1]
            statuses = ""; for (k in s) statuses = statuses " " k "x" s[k]
            printf "%d %.1f %.1f %.1f%s\n", NR, p50, p99, t[NR], statuses
        }'
}

# wrk_figures FILE: "requests/s p50 p99 errors" from wrk --latency's report (ms).
wrk_figures() {
    awk 'function ms(v) {
             if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000
             return v }
         /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) }
         /^Requests\/sec/ { rps = $2 }
         /Non-2xx/ { bad += $NF } /Socket errors/ { bad += 1 }
         END { printf "%s %.2f %.2f %d\n", rps, p50, p99, bad }' "$1"
}

rows=()
# add_row TEXT: kept for the table, and shown at once.
add_row() {
    rows+=("$1")
    echo "$1" >&2
}
# load_phase LABEL URL...: (a) and (b) together against the servers at the URLs.
load_phase() {
    local label=$1
    shift
    local urls=("$@") connections=$((64 / $#)) wrk_pids=() n=0 url
    for url in "${urls[@]}"; do
        wrk -t1 -c"$connections" -d"${seconds}s" --timeout 5s --latency \
            "$url/api/scores?program=hemorune" >"$tmp/wrk-$label-$n.txt" &
        wrk_pids+=($!)
        n=$((n + 1))
    done
    : >"$tmp/submit-$label.txt"
    # In a subshell, whose wait is for its own curls alone, not for the servers.
    (submit_games "$tmp/submit-$label.txt" "${urls[@]}")
    wait "${wrk_pids[@]}"
    read -r count p50 p99 worst statuses < <(submission_figures "$tmp/submit-$label.txt")
    add_row "$(printf '%-28s %-34s %9s %9s %9s  %s' "$label" "(a) POST /api/games, $rate/s" \
        "$p50" "$p99" "$worst" "$count games:$statuses")"
    n=0
    for url in "${urls[@]}"; do
        read -r rps p50 p99 bad < <(wrk_figures "$tmp/wrk-$label-$n.txt")
        add_row "$(printf '%-28s %-34s %9s %9s %9s  %s' "$label" \
            "(b) GET /api/scores, ${connections} conn" "$p50" "$p99" "" \
            "$rps req/s on ${url##*:}, $bad errors")"
        n=$((n + 1))
    done
}

# fill DATABASE KIND RULES: ENTRIES rows of the program's table, scores and times of receipt
# spread over the last 30 days by fixed steps, as the store's own inserts would have them.
fill() {
    local database=$1 kind=$2 rules=$3 now
    now=$(date +%s)
    if [ "$kind" = sqlite ]; then
        sqlite3 "$database" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $entries)
INSERT INTO entries (game_key, program, name, score, level, frames, milliseconds, rules_version,
                     received)
SELECT printf('%064x', i), 'hemorune', 'FILL', (i * 7919) % 200003, 1 + i % 9, 18750, 300000,
       $rules, $now - (i * 104729) % (30 * 86400) FROM n;
INSERT OR IGNORE INTO rules_versions (program, rules_version) VALUES ('hemorune', $rules);
COMMIT;
SQL
    else
        psql -q -v ON_ERROR_STOP=1 "$database" <<SQL
INSERT INTO entries (program, name, score, level, frames, milliseconds, rules_version, received,
                     game_key, replay)
SELECT 'hemorune', 'FILL', (i * 7919) % 200003, 1 + i % 9, 18750, 300000, $rules,
       $now - (i * 104729) % (30 * 86400), lpad(to_hex(i), 64, '0'), '\\x00'::bytea
FROM generate_series(1::bigint, $entries) AS i;
INSERT INTO rules_versions (program, rules_version) VALUES ('hemorune', $rules)
    ON CONFLICT DO NOTHING;
VACUUM ANALYZE entries;
SQL
    fi
}

# query DATABASE KIND SQL: one value.
query() {
    if [ "$2" = sqlite ]; then
        sqlite3 "$1" "$3"
    else
        psql -qtA "$1" -c "$3"
    fi
}

# read_phase LABEL KIND DATABASE URL: (c).
read_phase() {
    local label=$1 kind=$2 database=$3 url=$4 rules since_day since_week
    rules=$(curl -s "$url/api/scores?program=hemorune&limit=1" | sed -n 's/.*"rules":\([0-9]*\).*/\1/p')
    local started=$SECONDS
    fill "$database" "$kind" "$rules"
    local fill_seconds=$((SECONDS - started))
    since_day=$(($(date +%s) - 86400 + 600))
    since_week=$(($(date +%s) - 7 * 86400 + 600))
    # The entry at the given place of the table (of the day's, the week's).
    at() {
        query "$database" "$kind" "SELECT id FROM entries WHERE program = 'hemorune' AND
            received >= $2 ORDER BY score DESC, id LIMIT 1 OFFSET $1"
    }
    local total=$entries day_total week_total
    day_total=$(query "$database" "$kind" "SELECT count(*) FROM entries WHERE received >= $since_day")
    week_total=$(query "$database" "$kind" "SELECT count(*) FROM entries WHERE received >= $since_week")
    local reads=(
        "first page|/api/scores?program=hemorune"
        "page after rank $((total / 2))|/api/scores?program=hemorune&after=$(at $((total / 2 - 1)) 0)"
        "last page|/api/scores?program=hemorune&after=$(at $((total - 6)) 0)"
        "limit=100 after rank $((total / 10))|/api/scores?program=hemorune&limit=100&after=$(at $((total / 10 - 1)) 0)"
        "day, first page|/api/scores?program=hemorune&period=day"
        "day, after rank $((day_total / 2))|/api/scores?program=hemorune&period=day&after=$(at $((day_total / 2 - 1)) "$since_day")"
        "week, first page|/api/scores?program=hemorune&period=week"
        "week, after rank $((week_total / 2))|/api/scores?program=hemorune&period=week&after=$(at $((week_total / 2 - 1)) "$since_week")"
        "around rank 1|/api/scores/$(at 0 0)/around"
        "around rank $((total / 2))|/api/scores/$(at $((total / 2 - 1)) 0)/around"
        "around the last|/api/scores/$(at $((total - 1)) 0)/around"
    )
    add_row "$(printf '%-28s %-34s' "$label" "(c) filled $entries entries in ${fill_seconds} s")"
    local n=0
    for read in "${reads[@]}"; do
        local name=${read%%|*} target=${read#*|}
        local status
        status=$(curl -s -o /dev/null -w '%{http_code}' "$url$target")
        wrk -t2 -c64 -d"${read_seconds}s" --timeout 5s --latency "$url$target" \
            >"$tmp/read-$label-$n.txt"
        read -r rps p50 p99 bad < <(wrk_figures "$tmp/read-$label-$n.txt")
        add_row "$(printf '%-28s %-34s %9s %9s %9s  %s' "$label" "(c) $name" "$p50" "$p99" "" \
            "$rps req/s, status $status, $bad errors")"
        n=$((n + 1))
    done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for database in $databases; do
    case $database in
    sqlite)
        start_server sqlite $((port + 1)) "$tmp/load.sqlite"
        load_phase "SQLite, one server" "http://127.0.0.1:$((port + 1))"
        stop_servers
        start_server sqlite-read $((port + 1)) "$tmp/read.sqlite"
        read_phase "SQLite, one server" sqlite "$tmp/read.sqlite" "http://127.0.0.1:$((port + 1))"
        stop_servers
        ;;
    postgresql)
        postgres_dir=$tmp/pg
        pg_url=$(bash "$here/tests/server/postgres.sh" start "$postgres_dir" "$port")
        start_server pg-a $((port + 1)) "$pg_url"
        start_server pg-b $((port + 2)) "$pg_url"
        load_phase "PostgreSQL, two servers" "http://127.0.0.1:$((port + 1))" \
            "http://127.0.0.1:$((port + 2))"
        stop_servers
        # (c) on a database of its own, one server.
        psql -q "$pg_url" -c "CREATE DATABASE hemorune_read"
        start_server pg-read $((port + 1)) "${pg_url%/*}/hemorune_read"
        read_phase "PostgreSQL, one server" postgresql "${pg_url%/*}/hemorune_read" \
            "http://127.0.0.1:$((port + 1))"
        stop_servers
        ;;
    *)
        echo "measure_scores: no database $database" >&2
        exit 2
        ;;
    esac
done

echo
echo "hemorune-scores under load, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load average" \
    "$load_before before and $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "games: ${#games[@]} robot games ($game_minutes of play, ended: $game_ends; $((game_bytes / ${#games[@]})) bytes" \
    "each on average); (a) $rate/s for $seconds s; (c) each read $read_seconds s"
printf '%-28s %-34s %9s %9s %9s  %s\n' database measure "p50 ms" "p99 ms" "max ms" notes
for row in "${rows[@]}"; do
    echo "$row"
done
