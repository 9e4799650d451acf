#!/usr/bin/env bash
# Every way out of the game on a real desktop (Xorg at 1920x1080, openbox): during play the display
# shows the game's mode, and after the program has ended, however it ended, the desktop is back at
# 1920x1080 within a second, with the documented status: Escape 1, Exit 0, a close 0, a missing
# picture 1 after its box, and death by SIGINT, SIGTERM, SIGHUP (also to the whole process group),
# SIGKILL, SIGSEGV, and SIGKILL while the F1 box is open. The display guardian ends with the game.
set -u
RUN_DIR=$1
TOOLS_DIR=$2
source "$(dirname "$0")/lib/xtest.bash"
source "$(dirname "$0")/lib/desktop.bash"

require_xorg
use_fresh_run_dir
full_run_dir=$RUN_DIR
start_desktop desktop

# start_game PROGRAM MODE: the program from the desktop, its window up and drawn, the display at
# MODE; GAME_WINDOW is its window.
start_game() {
    start_ready "$1"
    GAME_WINDOW=$(find_window Hemorune) || fail "$1: no window"
    [ "$(display_mode)" = "$2" ] || fail "$1: the display shows $(display_mode), not $2"
    wait_active "$GAME_WINDOW" || fail "$1: the game window is not the active one"
}

# into_play MODE: Enter on Play; the game's mode stays.
into_play() {
    hold Return 0.3
    sleep 0.5
    [ "$(display_mode)" = "$1" ] || fail "in play the display shows $(display_mode), not $1"
}

# expect_end WAY STATUS DURING: the program ends with STATUS and the desktop is back within a
# second of its end.
expect_end() {
    local way=$1 expected=$2 during=$3
    wait_program_status
    [ "$PROGRAM_STATUS" = "$expected" ] || fail "$way: the program ended with '$PROGRAM_STATUS', not $expected"
    wait_mode 1920x1080 1 || fail "$way: a second after the end the display shows $(display_mode)"
    wait_no_guardian || fail "$way: the display guardian still runs after the game ($(live_guardians))"
    echo "ok: $way: 1920x1080 before, $during during, status $PROGRAM_STATUS, 1920x1080 within a second after"
}

# signal_in_play SIGNAL [group]: the signal to the program (or its whole process group) in play.
signal_in_play() {
    start_game hemorune 800x600
    into_play 800x600
    local target=$PROGRAM_PID
    [ "${2:-}" = group ] && target="-$PROGRAM_PID"
    kill -s "$1" -- "$target"
    local number
    number=$(kill -l "$1")
    expect_end "SIG$1${2:+ to the process group} in play" $((128 + number)) 800x600
}

start_game hemorune 800x600
into_play 800x600
xdotool keydown Escape
expect_end "Escape in play" 1 800x600
xdotool keyup Escape

start_game hemorune-wide 1280x800
into_play 1280x800
xdotool keydown Escape
expect_end "Escape in play of hemorune-wide" 1 1280x800
xdotool keyup Escape

start_game hemorune 800x600
key Up Return
expect_end "Exit in the main menu" 0 800x600

start_game hemorune 800x600
"$TOOLS_DIR/send-close" "$GAME_WINDOW"
expect_end "a window close in the menu" 0 800x600

RUN_DIR="$WORK_DIR/without_picture"
cp -r "$full_run_dir" "$RUN_DIR" && rm "$RUN_DIR/qor_fver2.png" || fail "cannot make a run directory without a picture"
start_program hemorune
wait_mode 800x600 20 || fail "missing picture: the display shows $(display_mode) before the box"
box=$(wait_client "szarügy") || fail "missing picture: no box"
dismiss_box "$box"
expect_end "a missing picture, after its box" 1 800x600
RUN_DIR=$full_run_dir

for way in INT TERM HUP KILL; do
    signal_in_play "$way"
done
signal_in_play HUP group
# The sanitizers catch SIGSEGV themselves unless told not to; then it is a plain crash.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:handle_segv=0" signal_in_play SEGV

start_game hemorune 800x600
into_play 800x600
hold F1 0.3
wait_client "FPS-o-meter" >/dev/null || fail "F1: no box"
[ "$(display_mode)" = 800x600 ] || fail "with the F1 box open the display shows $(display_mode)"
game_group=$PROGRAM_PID
kill -KILL "$PROGRAM_PID"
expect_end "SIGKILL while the F1 box is open" 137 800x600
# The box lives in a child SDL forked, which the signal did not reach.
kill -KILL -- -"$game_group" 2>/dev/null || true
