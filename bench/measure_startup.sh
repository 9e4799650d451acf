#!/usr/bin/env bash
# Start-up of both real programs, from the program's start to its first presented menu frame,
# before and after the picture workers, side by side in one run.
#
# Run:   bash bench/measure_startup.sh [BUILD_DIR] [RUNS]
#        (defaults: build, 7). Needs the programs, the run data and send-close built:
#        cmake --build build -j2 --target hemorune hemorune-wide run-data send-close
#
# "Before" is the serial path of the same build (HEMORUNE_SERIAL_DECODE=1: every picture read and
# decoded on the main thread at its turn, after the window and context); "after" is the default,
# pictures decoded on workers while the window and context are made (HEMORUNE_PICTURE_WORKERS=N
# in the environment sets their number). Each program runs RUNS times in each mode under its own
# Xvfb (hemorune 800x600, hemorune-wide 1280x800), the two modes alternating run by run and
# taking turns at going first, with HEMORUNE_STARTUP_REPORT set; the program writes one line per
# phase when its first menu frame has been presented, and the script then closes its window.
# Printed per program and mode: the median of every phase over the runs, the total, the time from
# launching the process to the first frame (this also covers exec and dynamic linking, which the
# program cannot see), the main thread's picture decode share of the total (aim: at most 25 %) and
# the workers' own read and decode time; then the line
#     start-up ratio after/before: X.XX
# (median total after / median total before; goal: at most 0.80). Last, every file the start-up
# loaded more than once. Sound runs on OpenAL Soft's null output unless ALSOFT_DRIVERS is set.
# The programs stay in the script's session: on a machine shared with other work, give the session
# the scheduler's preference first (as root: echo -10 > /proc/self/autogroup; bash bench/...).
# With WM=openbox the Xvfb gets a window manager, as a desktop has: without one, nothing answers
# SDL's request for full screen and SDL waits out its own time limit (100 ms of the window's
# creation, before and after alike).
set -u
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-7}
RUN_DIR=$BUILD_DIR/run
TOOLS_DIR=$BUILD_DIR/tools
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
source "$(dirname "$0")/../tests/realwindow/lib/xtest.bash"

for needed in "$RUN_DIR/hemorune" "$RUN_DIR/hemorune-wide" "$TOOLS_DIR/send-close"; do
    [ -x "$needed" ] || fail "missing $needed (build it first)"
done

PHASES="before_main text_files window_and_context sound_init picture_read picture_decode
picture_wait texture_upload sound_load loading_rest first_menu_frame"

# one_run PROGRAM MODE REPORT: starts the program (MODE before or after) with the report on,
# waits for the report, closes it.
one_run() {
    local program=$1 mode=$2 report=$3
    rm -f "$report"
    local serial=""
    [ "$mode" = before ] && serial=1
    local launched
    launched=$(date +%s%6N)
    # A process group of its own (so that stop_all ends its message-box children too), in this
    # script's session: the scheduler's share given to the session reaches the program.
    (cd "$RUN_DIR" && HEMORUNE_SERIAL_DECODE="$serial" HEMORUNE_STARTUP_REPORT="$report" \
        exec perl -e 'setpgrp(0, 0); exec @ARGV or die "cannot start $ARGV[0]\n"' "./$program") \
        >"$WORK_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    for _ in $(seq 600); do
        grep -q '^first_frame_wall_clock_us' "$report" 2>/dev/null && break
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$program ended before its first frame"
        sleep 0.05
    done
    grep -q '^first_frame_wall_clock_us' "$report" 2>/dev/null || fail "$program: no report"
    echo "launched_us $launched" >>"$report"
    local window
    window=$(find_window Hemorune) || fail "$program: no window"
    "$TOOLS_DIR/send-close" "$window"
    wait_program_status
    [ "$PROGRAM_STATUS" = "0" ] || fail "$program: close ended with '$PROGRAM_STATUS'"
}

# median of the numbers on stdin
median() {
    sort -g | awk '{v[NR] = $1} END {
        if (NR == 0) { print "-"; exit }
        if (NR % 2) printf "%.1f", v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# value KEY REPORTS...: the median of a "KEY value" line over the reports.
value() {
    local key=$1
    shift
    for r in "$@"; do awk -v k="$key" '$1 == k {print $2}' "$r"; done | median
}

# table TITLE REPORTS...: the medians of the phases over the reports.
table() {
    local title=$1
    shift
    printf '\n%s: %d runs, median ms (total: program start to the first presented menu frame)\n' "$title" "$#"
    printf '  %-22s %10s %7s\n' phase ms share
    local total
    total=$(value total "$@")
    local phase phase_value
    for phase in $PHASES; do
        phase_value=$(for r in "$@"; do awk -v p="$phase" '$1 == "phase" && $2 == p {print $3}' "$r"; done | median)
        printf '  %-22s %10s %6.1f%%\n' "$phase" "$phase_value" "$(awk -v v="$phase_value" -v t="$total" 'BEGIN {print (t > 0) ? 100 * v / t : 0}')"
    done
    printf '  %-22s %10s\n' "total" "$total"
    local external
    external=$(for r in "$@"; do
        awk '$1 == "first_frame_wall_clock_us" {f = $2} $1 == "launched_us" {l = $2}
             END {printf "%.3f\n", (f - l) / 1000}' "$r"
    done | median)
    printf '  %-22s %10s   (from the launch, so exec and linking included)\n' "launched to 1st frame" "$external"
    local decode_share
    decode_share=$(for r in "$@"; do
        awk '$1 == "phase" && $2 == "picture_decode" {d = $3} $1 == "total" {t = $2}
             END {printf "%.2f\n", 100 * d / t}' "$r"
    done | median)
    printf '  main thread picture decode share of the total: %s%% (aim: <= 25%%)\n' "$decode_share"
    printf '  picture workers: %s; pictures from them: %s; their read %s ms, decode %s ms\n' \
        "$(value picture_workers "$@")" "$(value pictures_from_workers "$@")" \
        "$(value worker_picture_read "$@")" "$(value worker_picture_decode "$@")"
}

measure() {
    local program=$1 size=$2
    start_x "$size"
    local wm_pid=""
    if [ "${WM:-}" = openbox ]; then
        mkdir -p "$WORK_DIR/home"
        HOME="$WORK_DIR/home" openbox --sm-disable >"$WORK_DIR/openbox.log" 2>&1 &
        wm_pid=$!
        sleep 1
    fi
    local before=() after=()
    for run in $(seq "$RUNS"); do
        # The two modes take turns at going first, so a drift in the machine's load hits both.
        local order="before after"
        [ $((run % 2)) -eq 0 ] && order="after before"
        for mode in $order; do
            one_run "$program" "$mode" "$WORK_DIR/$program.$mode.$run.report"
        done
        before+=("$WORK_DIR/$program.before.$run.report")
        after+=("$WORK_DIR/$program.after.$run.report")
    done
    [ -n "$wm_pid" ] && kill "$wm_pid" && wait "$wm_pid" 2>/dev/null
    stop_all
    table "$program at $size, before (serial decode)" "${before[@]}"
    table "$program at $size, after (picture workers)" "${after[@]}"
    local total_before total_after
    total_before=$(value total "${before[@]}")
    total_after=$(value total "${after[@]}")
    printf '\n%s at %s: start-up ratio after/before: %s  (median %s ms after, %s ms before)\n' \
        "$program" "$size" \
        "$(awk -v a="$total_after" -v b="$total_before" 'BEGIN {printf "%.2f", a / b}')" \
        "$total_after" "$total_before"
    echo "  loaded more than once (file: loads):"
    awk '$1 == "load" && $3 > 1 {printf "    %s: %d\n", $2, $3; n++}
         END {if (n == 0) print "    none"}' "${after[0]}"
}

echo "start-up of the real programs under Xvfb${WM:+ with $WM} (ALSOFT_DRIVERS=$ALSOFT_DRIVERS), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
measure hemorune 800x600
measure hemorune-wide 1280x800
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
