#!/usr/bin/env bash
# Frame times of the real drawing path under Xvfb (Mesa's software rasteriser), before and after a
# change, side by side in one run.
#
# Run:   bash bench/measure_frames.sh [options]
#   --build DIR     the build to measure as "after" (default: build); needs hemorune,
#                   hemorune-wide, run-data, send-close and bench_draw built
#   --base COMMIT   the "before" (default: 7bdb520, the drawing before the work on frames); built
#                   once in DIR/frames-base (a git worktree) with the same targets
#   --seconds N     seconds of play a program (default: 30)
#   --frames N      frames of the heavy scene (default: 600)
#   --rounds N      rounds; each measures before and after in turn (default: 1)
#   --busy          keeps the other core busy meanwhile (a compiler-like load: gzip of random data)
#   --after-only    no "before" (just this build)
#
# Two scenes at 800x600 (hemorune) and 1280x800 (hemorune-wide):
#   play    the program from its start: Enter on Play, then play with keys held across frames
#           (fire all the time, Left and Right in turn, Shift now and then), then two closes
#   heavy   bench/bench_draw: level 3 with Blood Pressure, every pool active, an explosion,
#           firing, the same state drawn frame after frame through the real window and context
# The programs log each presented frame (HEMORUNE_FRAME_LOG): the moment of its swap and the
# pacing sleep before it. Printed for each: frames; the work (pump, game frame, drawing, swap:
# the interval less its sleep) median and 99th percentile; the frames with no time left to sleep;
# the 99th percentiles of the presented-frame intervals, of the frame starts (the ends of the
# pacing sleeps) and of the change in work from one frame to the next. Then bench_draw's own CPU
# time a frame over all threads, its whole run (the median of the rounds, and after/before). Last,
# the ratio lines "work p99 after/before" and "frames without a sleep". The heavy scene's first
# second is left out of the frame figures: there the rasteriser compiles its shaders for each new
# GL state, once a program run, so a handful of slow frames would make the whole 99th percentile
# of 600. The worst work of those first frames, where a player meets hitches, is printed on lines
# of its own, the median of the rounds: the heavy scene's first second, and play's first 2 s
# after Enter on Play.
# Sound runs on OpenAL Soft's null output unless ALSOFT_DRIVERS is set, as in the tests.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$here/build
BASE=7bdb520
PLAY_SECONDS=30
HEAVY_FRAMES=600
ROUNDS=1
BUSY=""
AFTER_ONLY=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD_DIR=$(cd "$2" && pwd); shift 2 ;;
        --base) BASE=$2; shift 2 ;;
        --seconds) PLAY_SECONDS=$2; shift 2 ;;
        --frames) HEAVY_FRAMES=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --busy) BUSY=1; shift ;;
        --after-only) AFTER_ONLY=1; shift ;;
        *) echo "usage: bash bench/measure_frames.sh [--build DIR] [--base COMMIT] [--seconds N]" \
                "[--frames N] [--rounds N] [--busy] [--after-only]" >&2; exit 2 ;;
    esac
done
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
RUN_DIR=$BUILD_DIR/run
TOOLS_DIR=$BUILD_DIR/tools
source "$here/tests/realwindow/lib/xtest.bash"
TARGETS=(hemorune hemorune-wide run-data send-close monotonic-now bench_draw)

for needed in "$RUN_DIR/hemorune" "$RUN_DIR/hemorune-wide" "$TOOLS_DIR/send-close" \
    "$TOOLS_DIR/monotonic-now" "$BUILD_DIR/bench/bench_draw"; do
    [ -x "$needed" ] || fail "missing $needed (cmake --build $BUILD_DIR --target ${TARGETS[*]})"
done

versions=(after)
declare -A version_dir=([after]=$BUILD_DIR)
if [ -z "$AFTER_ONLY" ]; then
    base_tree=$BUILD_DIR/frames-base
    if [ ! -d "$base_tree/.git" ] && [ ! -f "$base_tree/.git" ]; then
        git -C "$here" worktree add --detach "$base_tree" "$BASE" >/dev/null ||
            fail "cannot check out $BASE in $base_tree"
    fi
    git -C "$base_tree" checkout -q --detach "$BASE" || fail "cannot check out $BASE"
    echo "building the base $BASE in $base_tree/build"
    cmake -S "$base_tree" -B "$base_tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DHEMORUNE_TESTS=ON >/dev/null ||
        fail "cannot configure the base"
    cmake --build "$base_tree/build" -j"$(nproc)" --target "${TARGETS[@]}" >/dev/null ||
        fail "cannot build the base"
    versions=(before after)
    version_dir[before]=$base_tree/build
fi

busy_pid=""
if [ -n "$BUSY" ]; then
    (while :; do head -c 50000000 /dev/urandom | gzip -9 >/dev/null; done) &
    busy_pid=$!
    trap 'kill "$busy_pid" 2>/dev/null; cleanup' EXIT
fi

LOGS=$WORK_DIR/logs
mkdir -p "$LOGS"
MARKS=$LOGS/marks
CPU_TIMES=$LOGS/cpu

# measure_play VERSION PROGRAM SIZE: a game played for PLAY_SECONDS; its frame log and the
# stretch of play go to LOGS.
measure_play() {
    local version=$1 program=$2 size=$3
    local dir=${version_dir[$version]}
    local log="$LOGS/play.$size.$version.$round"
    local report="$WORK_DIR/startup.report"
    rm -f "$log" "$report"
    start_x "$size"
    (cd "$dir/run" && HEMORUNE_FRAME_LOG="$log" HEMORUNE_STARTUP_REPORT="$report" \
        exec setsid "./$program") >"$WORK_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    local window
    window=$(find_window Hemorune) || fail "$version $program: no window"
    for _ in $(seq 600); do
        [ -s "$report" ] && break
        sleep 0.05
    done
    sleep 1
    local enter start end
    enter=$("$TOOLS_DIR/monotonic-now")
    hold Return 0.5
    start=$("$TOOLS_DIR/monotonic-now")
    xdotool keydown ctrl
    local until=$((SECONDS + PLAY_SECONDS)) side=Left
    while [ "$SECONDS" -lt "$until" ]; do
        hold "$side" 1.5
        [ "$side" = Left ] && side=Right || side=Left
        hold shift 0.3
    done
    xdotool keyup ctrl
    end=$("$TOOLS_DIR/monotonic-now")
    "$TOOLS_DIR/send-close" "$window"
    sleep 1
    "$TOOLS_DIR/send-close" "$window"
    wait_program_status
    [ -s "$log" ] || fail "$version $program: no frame log"
    echo "play $size $version $log $start $end $enter" >>"$MARKS"
    stop_all
}

# measure_heavy VERSION SIZE: the heavy scene drawn HEAVY_FRAMES times.
measure_heavy() {
    local version=$1 size=$2
    local dir=${version_dir[$version]}
    local log="$LOGS/heavy.$size.$version.$round"
    rm -f "$log"
    start_x "$size"
    HEMORUNE_FRAME_LOG="$log" "$dir/bench/bench_draw" "$size" "$HEAVY_FRAMES" \
        >"$WORK_DIR/program.log" 2>&1 || fail "$version bench_draw failed: $(cat "$WORK_DIR/program.log")"
    echo "heavy $size $version $log 0 0 0" >>"$MARKS"
    echo "$size $version $(awk '/^cpu time a frame/ { print $(NF - 1) }' "$WORK_DIR/program.log")" \
        >>"$CPU_TIMES"
    stop_all
}

for round in $(seq "$ROUNDS"); do
    for version in "${versions[@]}"; do
        measure_play "$version" hemorune 800x600
        measure_play "$version" hemorune-wide 1280x800
        measure_heavy "$version" 800x600
        measure_heavy "$version" 1280x800
    done
done

python3 - "$MARKS" "$CPU_TIMES" "${BUSY:+busy}" <<'PYTHON'
import sys
from collections import defaultdict

marks_file, cpu_file, load = sys.argv[1], sys.argv[2], (sys.argv[3] if len(sys.argv) > 3 else "")


def percentile(values, p):
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[rank]


HEAVY_WARM_UP = 60  # frames: the heavy scene's first second
PLAY_START = 2000000  # microseconds after Enter on Play: where the player meets play's first frames
# scene, size, version -> list of (interval ms, sleep asked ms, slept ms, frame start ms)
runs = defaultdict(list)
# scene, size, version -> the worst work of each round's first frames (the heavy scene's first
# second, play's first 2 s after Enter)
first_worst = defaultdict(list)


def frame_rows(frames):
    rows = []
    for a, b in zip(frames, frames[1:]):
        interval = (b[0] - a[0]) / 1000.0
        rows.append((interval, b[1], b[2] / 1000.0, a[0] / 1000.0 + b[2] / 1000.0))
    return rows


for line in open(marks_file):
    scene, size, version, log, start, end, enter = line.split()
    start, end, enter = int(start), int(end), int(enter)
    logged = [tuple(int(f) for f in l.split()) for l in open(log) if l.strip()]
    if scene == "play":
        # From the last menu frame before Enter: the first interval holds the game's first frame.
        before = [f for f in logged if f[0] < enter]
        opening = before[-1:] + [f for f in logged if enter <= f[0] <= enter + PLAY_START]
        first_worst[(scene, size, version)].append(
            max((r[0] - r[2] for r in frame_rows(opening)), default=0.0))
        frames = [f for f in logged if start <= f[0] <= end]
    else:
        frames = logged
    frames = frames[1:]  # the first interval of a log may hold a start-up step
    rows = frame_rows(frames)
    if scene == "heavy":
        first_worst[(scene, size, version)].append(
            max((r[0] - r[2] for r in rows[:HEAVY_WARM_UP]), default=0.0))
        rows = rows[HEAVY_WARM_UP:]
    runs[(scene, size, version)].extend(rows)

print(f"\nframes under Xvfb, software rasteriser, other core {'busy' if load else 'idle'}; ms")
header = (f"{'scene':<6} {'size':<9} {'version':<7} {'frames':>6} {'work med':>8} {'work p99':>8} "
          f"{'no sleep':>8} {'present p99':>11} {'starts p99':>10} {'dwork p99':>9}")
print(header)
summary = {}
for key in sorted(runs, key=lambda k: (k[0], k[1], k[2] != "before")):
    rows = runs[key]
    if len(rows) < 3:
        continue
    work = [r[0] - r[2] for r in rows]
    no_sleep = 100.0 * sum(1 for r in rows if r[1] == 0) / len(rows)
    starts = [b[3] - a[3] for a, b in zip(rows, rows[1:])]
    change = [abs(b - a) for a, b in zip(work, work[1:])]
    summary[key] = (percentile(work, 99), no_sleep)
    print(f"{key[0]:<6} {key[1]:<9} {key[2]:<7} {len(rows):6d} {percentile(work, 50):8.2f} "
          f"{percentile(work, 99):8.2f} {no_sleep:7.1f}% {percentile([r[0] for r in rows], 99):11.2f} "
          f"{percentile(starts, 99):10.2f} {percentile(change, 99):9.2f}")
print()
for (scene, size, version), worst in sorted(first_worst.items(),
                                           key=lambda i: (i[0][0], i[0][1], i[0][2] != "before")):
    stretch = "first 2 s after Enter" if scene == "play" else f"first {HEAVY_WARM_UP} frames"
    rounds = " ".join(f"{w:.1f}" for w in worst)
    print(f"worst work, {scene} {size} {version}, {stretch}: median {percentile(worst, 50):.2f} ms "
          f"(rounds: {rounds})")
print()
# bench_draw's CPU time a frame over all its threads (the rasteriser's among them), its whole run.
cpu = defaultdict(list)
for line in open(cpu_file):
    fields = line.split()
    if len(fields) == 3:
        cpu[(fields[0], fields[1])].append(float(fields[2]) / 1000.0)
for size in sorted({k[0] for k in cpu}):
    after = percentile(cpu[(size, "after")], 50)
    line = f"cpu time a frame, heavy {size}: median {after:.2f} ms after"
    if (size, "before") in cpu:
        before = percentile(cpu[(size, "before")], 50)
        line += f", {before:.2f} ms before, after/before {after / before:.2f}"
    print(line)
print()
for scene, size in sorted({(k[0], k[1]) for k in summary}):
    after = summary.get((scene, size, "after"))
    before = summary.get((scene, size, "before"))
    if after and before:
        print(f"work p99 after/before, {scene} {size}: {after[0] / before[0]:.2f} "
              f"({after[0]:.2f} / {before[0]:.2f} ms)")
    if after:
        print(f"frames without a sleep, {scene} {size}: {after[1]:.1f}% after"
              + (f", {before[1]:.1f}% before" if before else ""))
PYTHON
