#!/usr/bin/env bash
# A game of hemorune-wide played with real keys (moves, fire, reload) for under 30 s and ended
# with F2 leaves a replay in replays/ beside hiscore.txt; hemorune-replay re-runs it without a
# window and finds it exact, with the score hiscore.txt got; hemorune-wide --replay plays it back
# at 16 times the speed in a window of its own and prints the same line.
set -u
RUN_DIR=$1
TOOLS_DIR=$2
source "$(dirname "$0")/lib/xtest.bash"

use_fresh_run_dir
rm -rf "$RUN_DIR/replays"
start_x 1280x800
start_program hemorune-wide
find_window Hemorune >/dev/null || fail "no window titled Hemorune"
wait_first_frame

hold Return 0.4
sleep 6 # the countdown
hold Shift_L 0.3
xdotool keydown Control_L
hold Left 0.8
sleep 1.5
hold Right 1.2
xdotool keyup Control_L
hold Up 0.5
xdotool keydown Control_L
sleep 2
xdotool keyup Control_L
hold Down 0.4
hold F2 0.4
for _ in $(seq 300); do
    [ -s "$RUN_DIR/hiscore.txt" ] && break
    sleep 0.1
done
[[ "$(cat "$RUN_DIR/hiscore.txt" 2>/dev/null)" =~ ^Unknown\ +(-?[0-9]+)$ ]] ||
    fail "the F2 game left '$(cat "$RUN_DIR/hiscore.txt" 2>/dev/null)' in hiscore.txt"
score=${BASH_REMATCH[1]}

# The replay is written when the dying sequence is over.
replay=""
for _ in $(seq 150); do
    replay=$(ls "$RUN_DIR/replays/"*.hemorune-replay 2>/dev/null | head -n 1)
    [ -n "$replay" ] && break
    sleep 0.1
done
[ -n "$replay" ] || fail "no replay in $RUN_DIR/replays after the game"
name=$(basename "$replay")
[[ "$name" =~ ^[0-9]{8}-[0-9]{6}-hemorune-wide-"$score".hemorune-replay$ ]] ||
    fail "the replay is named '$name', not DATE-TIME-hemorune-wide-$score.hemorune-replay"
rate=$("$TOOLS_DIR/hemorune-replay" info "$replay" | sed -n 's/^  size *//p')
echo "ok: the game left $name beside hiscore.txt: $rate"
close_until_exit "$(find_window Hemorune)"

verified=$("$TOOLS_DIR/hemorune-replay" verify "$replay") ||
    fail "hemorune-replay verify: status $?: $verified"
[[ "$verified" =~ ^"$replay: exact: hemorune-wide score $score level "[0-3]" frames "[0-9]+" time "[0-9]+:[0-9]{2}" check "[0-9a-f]{8}$ ]] ||
    fail "hemorune-replay verify says '$verified' (the high score was $score)"
echo "ok: the verifier finds it exact with the high score's $score: ${verified#*: }"

stop_all
start_x 1280x800
(cd "$RUN_DIR" && exec setsid ./hemorune-wide --replay "$replay" --speed 16) \
    >"$WORK_DIR/watch.log" 2>"$WORK_DIR/program.log" &
PROGRAM_PID=$!
find_window Hemorune >/dev/null || fail "no window for the replay"
for _ in $(seq 600); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.1
done
wait_program_status
[ "$PROGRAM_STATUS" = 0 ] || fail "hemorune-wide --replay ended with status $PROGRAM_STATUS"
watched=$(cat "$WORK_DIR/watch.log")
[ "$watched" = "$verified" ] ||
    fail "hemorune-wide --replay --speed 16 printed '$watched', the verifier '$verified'"
echo "ok: hemorune-wide --replay --speed 16 plays it back to the same line"
[ "$(cat "$RUN_DIR/hiscore.txt")" = "Unknown       $score" ] ||
    fail "watching the replay changed hiscore.txt"
[ "$(ls "$RUN_DIR/replays" | wc -l)" = 1 ] || fail "watching the replay wrote another replay"
echo "ok: watching wrote neither a high score nor a replay"

# The watcher's keys: Right four times from 1x plays the rest at 16x, so the replay ends in a
# fraction of the game's time; Space pauses it; Escape ends the playback at once, printing nothing.
watch() {
    stop_all
    start_x 1280x800
    (cd "$RUN_DIR" && exec setsid ./hemorune-wide --replay "$replay") \
        >"$WORK_DIR/watch.log" 2>"$WORK_DIR/program.log" &
    PROGRAM_PID=$!
    find_window Hemorune >/dev/null || fail "no window for the replay"
    wait_first_frame
}
game_seconds=$("$TOOLS_DIR/hemorune-replay" info "$replay" | sed -n 's/^  time *\([0-9]*\):\([0-9]*\)$/\1 * 60 + \2/p' | bc)
watch
started=$(now)
press Right Right Right Right
wait_program_status
took=$(since "$started")
[ "$PROGRAM_STATUS" = 0 ] && [ "$(cat "$WORK_DIR/watch.log")" = "$verified" ] ||
    fail "sped up with Right: status $PROGRAM_STATUS, '$(cat "$WORK_DIR/watch.log")'"
is_above "$(echo "$game_seconds / 2" | bc -l)" "$took" ||
    fail "Right four times: the replay of a $game_seconds s game took $took s"
echo "ok: Right four times from 1x: the replay of a $game_seconds s game ended in $took s, with the same line"

watch
press space
sleep 4
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the paused replay ended"
started=$(now)
press Escape
wait_program_status
[ "$PROGRAM_STATUS" = 0 ] && [ ! -s "$WORK_DIR/watch.log" ] ||
    fail "Escape: status $PROGRAM_STATUS, '$(cat "$WORK_DIR/watch.log")'"
echo "ok: Space pauses the playback (still there 4 s later) and Escape ends it at once ($(since "$started") s), printing no result"
