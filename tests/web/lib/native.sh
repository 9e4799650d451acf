#!/usr/bin/env bash
# native.sh PROGRAM WxH OUT_DIR NAME: the native program under a private X server of that size,
# from a fresh run directory, driven with the keys the browser tests press: its main menu as
# OUT_DIR/menu.png, then Settings with NAME typed over the player name as OUT_DIR/settings.png.
# Needs RUN_DIR and TOOLS_DIR.
set -u
program=$1
size=$2
out=$3
name=$4
source "$(dirname "$0")/../../realwindow/lib/xtest.bash"

use_fresh_run_dir
start_x "$size"
make_menu_pictures
start_program "$program"
find_window Hemorune >/dev/null || fail "no window titled Hemorune"
wait_first_frame
expect_menu 0 "start-up"
cp "$MENU_SHOT" "$out/menu.png"
key Down Return
sleep 1
key Down Down Down Down
for _ in 1 2 3 4 5 6 7 8; do
    key BackSpace
done
for ((i = 0; i < ${#name}; i++)); do
    letter=${name:i:1}
    if [ "$letter" = " " ]; then
        key space
    else
        key "${letter,,}"
    fi
done
wait_text -0.5 -3.0 30 "$name" 20 || fail "the typed name '$name' is not on the native settings screen (match $TEXT_SCORE)"
cp "$TEXT_SHOT" "$out/settings.png"
echo "native $program: menu and settings with '$name' (text match $TEXT_SCORE)"
