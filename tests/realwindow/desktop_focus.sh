#!/usr/bin/env bash
# Focus on a real desktop (Xorg at 1920x1080, openbox): while another window is active, and after
# the F1 box has been shown and dismissed, the game window stays full screen and in the normal
# (not iconic) state, the display keeps the game's 800x600, and the game loop keeps drawing: the
# frame log holds frames stamped inside each two seconds.
set -u
RUN_DIR=$1
TOOLS_DIR=$2
source "$(dirname "$0")/lib/xtest.bash"
source "$(dirname "$0")/lib/desktop.bash"

# Fewer frames in two seconds than a loop that runs can draw, more than a stopped one ever could.
FRAME_FLOOR=30

require_xorg
start_desktop desktop
frame_log="$WORK_DIR/frames.log"
HEMORUNE_FRAME_LOG="$frame_log" start_ready hemorune
game=$(find_window Hemorune) || fail "no window"
[ "$(display_mode)" = 800x600 ] || fail "the display shows $(display_mode), not 800x600"
wait_active "$game" || fail "the game window is not the active one"
hold Return 0.3

# expect_game_kept WHEN: full screen, normal state, 800x600.
expect_game_kept() {
    local state
    state=$(window_state "$game")
    [ "$state" = Normal ] || fail "$1: the game window is in the '$state' state"
    is_full_screen "$game" || fail "$1: the game window is no longer full screen"
    [ "$(display_mode)" = 800x600 ] || fail "$1: the display shows $(display_mode)"
}

xmessage -geometry 320x80+200+200 "another application" &
other=$!
other_window=$(wait_client xmessage) || fail "the other window did not appear"
xdotool windowactivate --sync "$other_window" 2>/dev/null || fail "cannot activate the other window"
active=$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')
[ "$((active))" = "$((other_window))" ] || fail "the other window is not the active one ($active)"
away_from=$(monotonic_now)
sleep 2
away_to=$(monotonic_now)
expect_game_kept "with another window active"
kill "$other" 2>/dev/null
wait "$other" 2>/dev/null

xdotool windowactivate --sync "$game" 2>/dev/null || true
hold F1 0.3
box=$(wait_client FPS-o-meter) || fail "F1: no box"
dismiss_box "$box"
for _ in $(seq 50); do
    [ -z "$(wait_client FPS-o-meter 0 2>/dev/null)" ] && break
    sleep 0.1
done
after_from=$(monotonic_now)
sleep 2
after_to=$(monotonic_now)
expect_game_kept "after the F1 box"

# Escape writes the frame log as the program ends.
xdotool windowactivate --sync "$game" 2>/dev/null || true
xdotool keydown Escape
wait_program_status
xdotool keyup Escape
[ "$PROGRAM_STATUS" = 1 ] || fail "Escape ended the program with '$PROGRAM_STATUS'"
[ -s "$frame_log" ] || fail "no frame log"

frames_between() {
    awk -v from="$1" -v to="$2" '$1 >= from && $1 <= to {n++} END {print n + 0}' "$frame_log"
}
away=$(frames_between "$away_from" "$away_to")
after=$(frames_between "$after_from" "$after_to")
[ "$away" -ge "$FRAME_FLOOR" ] || fail "only $away frames in the two seconds another window was active"
[ "$after" -ge "$FRAME_FLOOR" ] || fail "only $after frames in the two seconds after the F1 box"
echo "ok: another window active for two seconds: the game window stays normal and full screen at 800x600, $away frames drawn meanwhile"
echo "ok: after the F1 box: normal, full screen, 800x600, $after frames in the next two seconds"
