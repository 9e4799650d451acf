#!/usr/bin/env bash
# The Settings screen's display rows on a real desktop (Xorg at 1920x1080, openbox). Apply with
# 1024x768 switches the mode and the window at once and the menu is drawn to the new size; full
# screen off gives a normal, decorated 1024x768 window on the 1920x1080 desktop; back on, full
# screen again. On a display that cannot show 1280x1024, Apply with it shows "The display cannot
# show 1280x1024." and the game goes on in its mode.
set -u
RUN_DIR=$1
TOOLS_DIR=$2
source "$(dirname "$0")/lib/xtest.bash"
source "$(dirname "$0")/lib/desktop.bash"

require_xorg

# corner_colours SHOT WIDTH HEIGHT: the mean colour of each corner (a 3% square), as r,g,b
# fractions, one corner a line.
corner_colours() {
    local shot=$1 width=$2 height=$3 side x y
    side=$((width * 3 / 100))
    for corner in "0 0" "$((width - side)) 0" "0 $((height - side))" \
        "$((width - side)) $((height - side))"; do
        read -r x y <<<"$corner"
        /usr/bin/convert "$shot" -crop "${side}x${side}+${x}+${y}" +repage -scale 1x1\! \
            -format '%[fx:r],%[fx:g],%[fx:b]' info:
        echo
    done
}

# same_corners A B: true when every corner of A is within 0.08 of B's in each channel and not
# black.
same_corners() {
    paste -d, <(echo "$1") <(echo "$2") | awk -F, '
        { for (i = 1; i <= 3; i++) { d = $i - $(i + 3); if (d < 0) d = -d; if (d > 0.08) bad = 1 }
          if ($1 + $2 + $3 < 0.05) bad = 1 }
        END { exit bad }'
}

# apply_settings KEYS...: Settings from the main menu (Play highlighted), the keys on its rows
# (the full-screen row highlighted first), then Apply.
apply_settings() {
    wait_active "$game" || fail "the game window is not the active one"
    key Down Return "$@"
    local rows_down=("$@")
    local row=0 name
    for name in "${rows_down[@]}"; do
        [ "$name" = Down ] && row=$((row + 1))
    done
    for ((; row < 5; row++)); do
        key Down
    done
    key Return
}

# expect_window WIDTH HEIGHT FULL: the game window's size and state.
expect_window() {
    local geometry state
    for _ in $(seq 50); do
        geometry=$(window_geometry "$game")
        [ "${geometry#* * }" = "$1 $2" ] && break
        sleep 0.1
    done
    [ "${geometry#* * }" = "$1 $2" ] || fail "the game window is '$geometry', not $1x$2"
    state=$(window_state "$game")
    [ "$state" = Normal ] || fail "the game window is in the '$state' state"
    if [ "$3" = full ]; then
        is_full_screen "$game" || fail "the game window is not full screen"
    else
        is_full_screen "$game" && fail "the game window is still full screen"
    fi
}

start_desktop desktop
start_ready hemorune
game=$(find_window Hemorune) || fail "no window"
[ "$(display_mode)" = 800x600 ] || fail "the display shows $(display_mode), not 800x600"
before=$(corner_colours "$(screenshot menu800)" 800 600)

apply_settings Down Right
wait_mode 1024x768 5 || fail "Apply with 1024x768: the display shows $(display_mode)"
expect_window 1024 768 full
sleep 0.5
shot=$(screenshot menu1024)
keep_screenshot "$shot" desktop-1024x768
after=$(corner_colours "$shot" 1024 768)
same_corners "$after" "$before" ||
    fail "at 1024x768 the corners do not show the menu background: $(echo $after) against $(echo $before) at 800x600"
echo "ok: Apply with 1024x768: mode and window 1024x768 at once, full screen; the corners show the background ($(echo $after))"

apply_settings Right
wait_mode 1920x1080 5 || fail "full screen off: the display shows $(display_mode)"
expect_window 1024 768 windowed
extents=$(xprop -id "$game" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$')
[ -n "$extents" ] && [ "$extents" != " 0, 0, 0, 0" ] || fail "the window has no frame ($extents)"
sleep 0.5
shot=$(screenshot windowed)
keep_screenshot "$shot" desktop-windowed
read -r x y w h <<<"$(window_geometry "$game")"
/usr/bin/convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage "$WORK_DIR/window.png"
inside=$(corner_colours "$WORK_DIR/window.png" 1024 768)
same_corners "$inside" "$before" || fail "the window's corners do not show the menu background: $(echo $inside)"
echo "ok: full screen off: a normal decorated 1024x768 window (frame $extents) on the 1920x1080 desktop, drawn to its corners"

apply_settings Right
wait_mode 1024x768 5 || fail "full screen on again: the display shows $(display_mode)"
expect_window 1024 768 full
echo "ok: full screen on again: 1024x768, full screen"

"$TOOLS_DIR/send-close" "$game"
wait_program_status
[ "$PROGRAM_STATUS" = 0 ] || fail "a close ended with '$PROGRAM_STATUS'"
wait_mode 1920x1080 1 || fail "after a close the display shows $(display_mode)"
stop_all

start_desktop desktop-without-1280x1024
xrandr --current | grep -q '^ *1280x1024 ' && fail "this server should not offer 1280x1024"
start_ready hemorune
game=$(find_window Hemorune) || fail "no window"
[ "$(display_mode)" = 800x600 ] || fail "the display shows $(display_mode), not 800x600"
apply_settings Down Right Right
box=$(wait_client ERROR 10) || fail "Apply with 1280x1024: no box"
grep -q "ERROR: The display cannot show 1280x1024." "$WORK_DIR/program.log" ||
    fail "the box does not say 'The display cannot show 1280x1024.'"
[ "$(display_mode)" = 800x600 ] || fail "with the box open the display shows $(display_mode)"
dismiss_box "$box"
sleep 1
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the game ended after the box"
[ "$(display_mode)" = 800x600 ] || fail "after the box the display shows $(display_mode)"
expect_window 800 600 full
after=$(corner_colours "$(screenshot after_box)" 800 600)
same_corners "$after" "$before" || fail "after the box the menu is not drawn: $(echo $after)"
echo "ok: 1280x1024 on a display without it: the box 'The display cannot show 1280x1024.', then the game goes on at 800x600, full screen"
