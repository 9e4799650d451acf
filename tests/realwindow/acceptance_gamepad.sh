#!/usr/bin/env bash
# A game of hemorune at 800 x 600 played with a gamepad: SDL's own virtual game controller,
# attached inside the game by the test's preloaded library (virtual-pad.so) and driven through a
# command file. The D-pad moves the menu highlight, south on Play starts the countdown, west
# reloads, south held fires (heard in the recorded sound), the stick moves the virus right, and
# the pad unplugged while its stick holds left leaves the virus standing.
set -u
RUN_DIR=$1
TOOLS_DIR=$2
source "$(dirname "$0")/lib/xtest.bash"

PAD_COMMANDS="$WORK_DIR/pad.commands"
: >"$PAD_COMMANDS"
preload="$TOOLS_DIR/virtual-pad.so"
[ -f "$preload" ] || fail "no $preload"
# A sanitized program needs its sanitizer runtime first among all its libraries.
if readelf -d "$RUN_DIR/hemorune" | grep -q 'NEEDED.*libasan'; then
    preload="$(gcc -print-file-name=libasan.so) $preload"
fi

# pad COMMAND...: one command to the virtual pad (see virtual_pad.c).
pad() {
    echo "$*" >>"$PAD_COMMANDS"
}

# pad_press BUTTON: a button held across frames, then let go.
pad_press() {
    pad button "$1" 1
    sleep "$KEY_HOLD"
    pad button "$1" 0
    sleep 0.2
}

# wait_pad_log TEXT: waits (up to 30 s) for the virtual pad to report TEXT; PAD_LINE is its line.
wait_pad_log() {
    for _ in $(seq 300); do
        PAD_LINE=$(grep -m 1 "^virtual-pad: $1" "$WORK_DIR/program.log") && return 0
        sleep 0.1
    done
    fail "the virtual pad did not report '$1'"
}


# virus_at NAME: VIRUS_X, the median of virus_x in three screenshots 0.2 s apart, for a virus
# standing still (a cell passing in front of it spoils one of them at most).
virus_at() {
    local seen=() x i
    for i in 1 2 3; do
        x=$(virus_x "$(screenshot "$1_$i")")
        [ "$x" = none ] || seen+=("$x")
        sleep 0.2
    done
    [ "${#seen[@]}" -ge 2 ] || fail "no virus in the screenshots $1"
    VIRUS_X=$(printf '%s\n' "${seen[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}

use_fresh_run_dir
start_x 800x600
make_menu_pictures
start_recorded_program hemorune LD_PRELOAD="$preload" HEMORUNE_TEST_PAD="$PAD_COMMANDS"
find_window Hemorune >/dev/null || fail "no window titled Hemorune"
wait_first_frame
expect_menu 0 "start-up"
wait_pad_log attached
echo "ok: $PAD_LINE"

pad_press dpdown
expect_menu 1 "D-pad down in the menu"
pad_press dpup
expect_menu 0 "D-pad up in the menu"
echo "ok: the D-pad moves the menu highlight down to Settings and back up to Play"

played=$(now)
pad_press a
wait_text -1.25 0.0 30 "Prepare!!!" 10 ||
    fail "no 'Prepare!!!' countdown after south on Play (match $TEXT_SCORE)"
echo "ok: south on Play starts the countdown: 'Prepare!!!' seen $(since "$played") s after (text match $TEXT_SCORE)"

wait_text -1.0 2.0 20 "Press SHIFT" 15 || fail "no 'Press SHIFT' with an empty gun (match $TEXT_SCORE)"
before=$TEXT_SCORE
reload_mark=$(sound_mark)
pad_press x
worst=$(best_text_score reloaded -1.0 2.0 20 "Press SHIFT")
is_above 0.5 "$worst" || fail "'Press SHIFT' still shown after west (match $worst)"
echo "ok: west reloads: 'Press SHIFT' (match $before) gone after it (best match in 3 screenshots $worst)"

# South held: the firing sound over the level music, as the keyboard's Ctrl gives it.
wait_sound_until "$reload_mark+2"
fire_mark=$(sound_mark)
pad button a 1
wait_sound_until "$fire_mark+1.5"
pad button a 0
before=$(sound_level edge "$fire_mark-1.2" "$fire_mark-0.2")
during=$(sound_level edge "$fire_mark+0.3" "$fire_mark+1.3")
is_above "$(ratio "$during" "$before")" 2 ||
    fail "no firing sound: high-frequency RMS $before before south, $during while held"
echo "ok: south held fires: high-frequency RMS of the sound $before before, $during while held (x$(ratio "$during" "$before"))"

# The stick right for half a second; then, once the glide is over, the virus stands further right.
sleep 1
virus_at stick_before
before_x=$VIRUS_X
pad axis leftx 32767
sleep 0.5
pad axis leftx 0
sleep 1
virus_at stick_right
right_x=$VIRUS_X
is_above "$right_x" "$(awk -v x="$before_x" 'BEGIN { print x + 0.5 }')" ||
    fail "the stick right moved the virus from x $before_x to $right_x"
echo "ok: the stick pushed right moves the virus right: x $before_x before, $right_x after"

# The stick held left, and the pad unplugged meanwhile: the virus glides out and stands, far from
# the left wall (x -3.25) it would reach if Left stayed down.
pad axis leftx -32768
sleep 0.4
pad unplug
wait_pad_log unplugged
sleep 1
virus_at unplugged_1
stop_x=$VIRUS_X
sleep 1.5
virus_at unplugged_2
later_x=$VIRUS_X
is_above "$right_x" "$(awk -v x="$stop_x" 'BEGIN { print x + 0.3 }')" ||
    fail "the stick left did not move the virus before the unplug: x $right_x, then $stop_x"
awk -v a="$stop_x" -v b="$later_x" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' ||
    fail "the virus moved on after the unplug: x $stop_x, 1.5 s later $later_x"
is_above "$later_x" -2.9 || fail "the virus went on to the left wall: x $later_x"
echo "ok: unplugged while the stick holds left, the virus stops: x $right_x before, $stop_x 1 s after the unplug, $later_x 1.5 s later"

bad=$(grep -E '^virtual-pad: .*(FAILED|cannot)' "$WORK_DIR/program.log")
[ -z "$bad" ] || fail "the virtual pad refused a command: $bad"
