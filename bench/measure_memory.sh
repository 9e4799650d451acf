#!/usr/bin/env bash
# Peak resident memory of the two programs beside Debian's Chromium B.S.U. at the same window
# sizes, all started and played the same way in one run, under Xvfb with Mesa's software
# rasteriser: the menu for 4 s, Enter, 12 s of play holding fire, then a move (Left for 1 s).
#
# Run:   bash bench/measure_memory.sh [options]
#   --build DIR     the build to measure (default: build); needs hemorune, hemorune-wide, run-data
#   --base COMMIT   also a build of COMMIT (in DIR/memory-base, a git worktree), as "before"
#   --rounds N      rounds (default: 1); the median of each figure is printed
#   --no-peer       leave Chromium B.S.U. out
#   --keep DIR      keep each run's /proc/PID/smaps at its end in DIR
#
# Printed a program and size: the peak (VmHWM) and, at the end of the run, the resident memory,
# its anonymous part, of it the C library's heap (the [heap] mapping, and the anonymous mappings
# of the allocator's large blocks and arenas), and the file-backed part (the libraries: Mesa's
# LLVM and drivers are the same for every program), in MB (10^6 bytes).
# Chromium B.S.U. (package chromium-bsu) has no 1280x800 mode on its command line: its settings
# file, written here into a private HOME, gives the size, as its own settings screen would.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$here/build
BASE=""
ROUNDS=1
PEER=1
KEEP=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD_DIR=$(cd "$2" && pwd); shift 2 ;;
        --base) BASE=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --no-peer) PEER=""; shift ;;
        --keep) KEEP=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
        *) echo "usage: bash bench/measure_memory.sh [--build DIR] [--base COMMIT] [--rounds N]" \
                "[--no-peer] [--keep DIR]" >&2; exit 2 ;;
    esac
done
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
RUN_DIR=$BUILD_DIR/run
TOOLS_DIR=$BUILD_DIR/tools
source "$here/tests/realwindow/lib/xtest.bash"
PEER_PROGRAM=/usr/games/chromium-bsu
TARGETS=(hemorune hemorune-wide run-data)

for needed in "$RUN_DIR/hemorune" "$RUN_DIR/hemorune-wide"; do
    [ -x "$needed" ] || fail "missing $needed (cmake --build $BUILD_DIR --target ${TARGETS[*]})"
done
if [ -n "$PEER" ] && [ ! -x "$PEER_PROGRAM" ]; then
    fail "no $PEER_PROGRAM: install Debian's chromium-bsu, or run with --no-peer"
fi

versions=(after)
declare -A version_dir=([after]=$BUILD_DIR)
if [ -n "$BASE" ]; then
    base_tree=$BUILD_DIR/memory-base
    if [ ! -e "$base_tree/.git" ]; then
        git -C "$here" worktree add --detach "$base_tree" "$BASE" >/dev/null ||
            fail "cannot check out $BASE in $base_tree"
    fi
    git -C "$base_tree" checkout -q --detach "$BASE" || fail "cannot check out $BASE"
    echo "building the base $BASE in $base_tree/build"
    cmake -S "$base_tree" -B "$base_tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DHEMORUNE_TESTS=OFF -DHEMORUNE_BENCH=OFF >/dev/null || fail "cannot configure the base"
    cmake --build "$base_tree/build" -j"$(nproc)" --target "${TARGETS[@]}" >/dev/null ||
        fail "cannot build the base"
    versions=(before after)
    version_dir[before]=$base_tree/build
fi

FIGURES=$WORK_DIR/figures
: >"$FIGURES"

# record_figures NAME SIZE PID: the process's figures now, one line of FIGURES.
record_figures() {
    local name=$1 size=$2 pid=$3
    [ -n "$KEEP" ] && cp "/proc/$pid/smaps" "$KEEP/$name.$size.$round.smaps"
    python3 - "$name" "$size" "$pid" >>"$FIGURES" <<'PYTHON' || fail "$name: cannot read /proc/$3"
import sys

name, size, pid = sys.argv[1:4]
status = {}
for line in open(f"/proc/{pid}/status"):
    key, _, value = line.partition(":")
    status[key] = value.split()
rss = anonymous = heap = 0
mapping = ""
for line in open(f"/proc/{pid}/smaps"):
    fields = line.split()
    if fields[0][0] in "0123456789abcdef" and not fields[0].endswith(":"):
        # A mapping's first line: range perms offset dev inode [path]
        mapping = fields[5] if len(fields) > 5 else ""
        anonymous_mapping = len(fields) <= 5 or mapping == "[heap]"
    elif fields[0] == "Rss:":
        kilobytes = int(fields[1])
        rss += kilobytes
        if mapping == "[heap]":
            heap += kilobytes
    elif fields[0] == "Anonymous:":
        anonymous += int(fields[1])
# The allocator's blocks beyond its mmap threshold and its arenas are anonymous mappings without a
# name; with a single heap those are few, and counted apart from the [heap] line.
print(name, size, int(status["VmHWM"][0]), rss, anonymous, heap, rss - anonymous)
PYTHON
}

# play_game NAME SIZE COMMAND...: the program started on a fresh X server of SIZE and played.
play_game() {
    local name=$1 size=$2
    shift 2
    start_x "$size"
    (exec setsid "$@") >"$WORK_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    sleep 4
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$name ended early"
    hold Return 0.5
    xdotool keydown ctrl
    sleep 12
    xdotool keyup ctrl
    hold Left 1
    # The program itself: started by exec, no shell between.
    record_figures "$name" "$size" "$PROGRAM_PID"
    stop_all
}

peer_home=$WORK_DIR/peer-home
mkdir -p "$peer_home"
# play_peer SIZE: Chromium B.S.U. in a window the size of the screen, sound on the null output.
play_peer() {
    local size=$1
    printf 'full_screen 1\nscreenWidth %s\nscreenHeight %s\n' "${size%x*}" "${size#*x}" \
        >"$peer_home/.chromium-bsu"
    HOME=$peer_home play_game chromium-bsu "$size" "$PEER_PROGRAM"
}

for round in $(seq "$ROUNDS"); do
    for version in "${versions[@]}"; do
        dir=${version_dir[$version]}
        for pair in hemorune:800x600 hemorune-wide:1280x800; do
            program=${pair%%:*}
            size=${pair#*:}
            RUN_DIR=$dir/run
            (cd "$dir/run" && play_game "$program.$version" "$size" "./$program")
            [ -s "$FIGURES" ] || fail "no figures"
            cat "$FIGURES" >>"$WORK_DIR/all"
            : >"$FIGURES"
        done
    done
    if [ -n "$PEER" ]; then
        for size in 800x600 1280x800; do
            play_peer "$size"
            cat "$FIGURES" >>"$WORK_DIR/all"
            : >"$FIGURES"
        done
    fi
done

python3 - "$WORK_DIR/all" <<'PYTHON'
import sys
from collections import defaultdict

runs = defaultdict(list)
for line in open(sys.argv[1]):
    name, size, *figures = line.split()
    runs[(name, size)].append([int(f) for f in figures])


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


print(f"{'program':<22} {'size':<9} {'peak':>7} {'rss':>7} {'anon':>7} {'heap':>7} {'file':>7}"
      "   (MB, median of rounds)")
for (name, size), rounds in sorted(runs.items(), key=lambda item: (item[0][1], item[0][0])):
    columns = [median(column) * 1024 / 1e6 for column in zip(*rounds)]
    print(f"{name:<22} {size:<9} " + " ".join(f"{value:7.1f}" for value in columns))
PYTHON
