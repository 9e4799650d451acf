#!/usr/bin/env bash
# The browser build beside the desktop's, in one run: the start-up to the first menu frame, the
# bytes a page transfers before it, and N seconds of play on each page (bench/web_bench.js, in
# headless Chromium with SwiftShader's WebGL); then the desktop programs' own start-up, under
# Xvfb, from the process's start to the first presented menu frame (their start-up report).
#
# Run:   bash bench/measure_web.sh [--runs N] [--seconds S]   (defaults: 5 and 30)
#        after bash scripts/web.sh --no-serve (which also builds build/ and the browser tests'
#        npm packages) and cmake --build build --target send-close.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
RUNS=5
SECONDS_OF_PLAY=30
while [ $# -gt 0 ]; do
    case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --seconds) SECONDS_OF_PLAY=$2; shift 2 ;;
    *) echo "usage: bash bench/measure_web.sh [--runs N] [--seconds S]" >&2; exit 2 ;;
    esac
done
RUN_DIR=$here/build/run
TOOLS_DIR=$here/build/tools
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
source "$here/tests/realwindow/lib/xtest.bash"

echo "== the browser (Chromium, SwiftShader)"
node "$here/bench/web_bench.js" "$here/build-web/site" --runs "$RUNS" --seconds "$SECONDS_OF_PLAY" ||
    fail "the browser measurement failed"

echo "== the desktop (Xvfb, Mesa's llvmpipe)"
use_fresh_run_dir
for program in hemorune:800x600 hemorune-wide:1280x800; do
    name=${program%%:*}
    start_x "${program#*:}"
    totals=()
    for run in $(seq "$RUNS"); do
        report=$WORK_DIR/report.$name.$run
        rm -f "$report"
        (cd "$RUN_DIR" && HEMORUNE_STARTUP_REPORT="$report" exec setsid "./$name") \
            >"$WORK_DIR/program.log" 2>&1 &
        PROGRAM_PID=$!
        for _ in $(seq 600); do
            grep -q '^first_frame_wall_clock_us' "$report" 2>/dev/null && break
            sleep 0.05
        done
        totals+=("$(awk '$1 == "total" {print $2}' "$report")")
        window=$(find_window Hemorune) || fail "$name: no window"
        "$TOOLS_DIR/send-close" "$window"
        wait_program_status
    done
    stop_all
    printf '%s\n' "${totals[@]}" | sort -g | awk -v n="$name" -v r="$RUNS" \
        '{v[NR] = $1} END {printf "%s start-up to the first menu frame: median %.0f ms (min %.0f, max %.0f, %d runs)\n", n, v[int((NR + 1) / 2)], v[1], v[NR], r}'
done
