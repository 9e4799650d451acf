#!/usr/bin/env bash
# Records tests/replays/golden.hemorune-replay again from a real game: hemorune-wide on a private
# Xvfb, played with real keys for about a minute and a half (moves, fire, reload, a name typed in
# Settings) and ended with F2; then writes the verifier's line for it to golden.expected. Run it
# in the same change that raises the rules version (src/game/rules_version.h).
#   tests/replays/record_golden.sh RUN_DIR TOOLS_DIR     (build/run and build/tools)
set -u
RUN_DIR=$(realpath "$1")
TOOLS_DIR=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../realwindow/lib/xtest.bash"

use_fresh_run_dir
rm -rf "$RUN_DIR/replays"
start_x 1280x800
start_program hemorune-wide
find_window Hemorune >/dev/null || fail "no window titled Hemorune"
wait_first_frame

# Settings: a name, then Apply.
press Down Return Down Down Down Down
for _ in 1 2 3 4 5 6 7; do press BackSpace; done
press G O L D E N Down Return
press Return
sleep 6 # the countdown
# Moving while firing scatters the bullets, and so does firing on: the virus moves, stops, then
# fires in short bursts.
moves=(Left Left Right Right Right Left Right Left Left Right Up Down Right Left Left Right
    Right Left Right Left Left Right Left Right)
for round in $(seq 0 23); do
    [ $((round % 2)) = 0 ] && hold Shift_L 0.3
    hold "${moves[$round]}" 0.$((3 + round % 5))
    for _ in 1 2 3 4; do hold Control_L 0.4; done
done
hold F2 0.4
for _ in $(seq 150); do
    replay=$(ls "$RUN_DIR/replays/"*.hemorune-replay 2>/dev/null | head -n 1)
    [ -n "$replay" ] && break
    sleep 0.1
done
[ -n "$replay" ] || fail "no replay was kept"
cp "$replay" "$here/golden.hemorune-replay"
line=$("$TOOLS_DIR/hemorune-replay" verify "$here/golden.hemorune-replay") ||
    fail "the new golden replay does not verify: $line"
echo "${line#*: }" >"$here/golden.expected"
echo "recorded: ${line#*: } ($(wc -c <"$here/golden.hemorune-replay") bytes)"
