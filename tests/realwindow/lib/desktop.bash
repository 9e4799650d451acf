# Steps of the desktop tests, on top of xtest.bash: a real X server that changes display modes
# (Xorg with the dummy video driver, a configuration of tests/realwindow/xorg/), openbox as the
# window manager, and the mode read back with xrandr. Source after xtest.bash.

XORG_CONFIGS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../xorg" && pwd)"

# Xorg takes a configuration file from anywhere only when started by root; elsewhere these tests
# cannot run, and say so (ctest counts status 77 as skipped).
require_xorg() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skip: the desktop tests start their own Xorg server, which needs root"
        exit 77
    fi
    command -v Xorg >/dev/null && command -v openbox >/dev/null ||
        fail "Xorg or openbox is missing (scripts/setup.sh installs them)"
}

# start_desktop CONFIG: Xorg with tests/realwindow/xorg/CONFIG.conf on a free display, then openbox;
# DISPLAY names it. stop_all ends the server, and the window manager with it.
start_desktop() {
    local number_file="$WORK_DIR/display.$$"
    rm -f "$number_file"
    mkdir -p "$WORK_DIR/xorg.conf.d" "$WORK_DIR/home"
    Xorg -displayfd 3 -noreset -nolisten tcp -novtswitch -sharevts \
        -config "$XORG_CONFIGS/$1.conf" -configdir "$WORK_DIR/xorg.conf.d" \
        -logfile "$WORK_DIR/xorg.log" 3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    local ready=""
    for _ in $(seq 100); do
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(head -n 1 "$number_file")"
            xdpyinfo >/dev/null 2>&1 && { ready=1; break; }
        fi
        sleep 0.1
    done
    [ -n "$ready" ] || fail "Xorg did not start (see $WORK_DIR/xorg.log: $(grep -m 3 '(EE)' "$WORK_DIR/xorg.log" 2>/dev/null))"
    HOME="$WORK_DIR/home" openbox --sm-disable >"$WORK_DIR/openbox.log" 2>&1 &
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        fail "openbox did not start"
    SCREEN_W=1920
    SCREEN_H=1080
    [ "$(display_mode)" = "1920x1080" ] || fail "the desktop starts at '$(display_mode)', not 1920x1080"
}

# display_mode: the mode the connected output shows now ("800x600"), or "off".
display_mode() {
    xrandr --current 2>/dev/null | awk '
        / connected/ {
            for (i = 3; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, "+"); print g[1]; found = 1; exit }
            print "off"; found = 1; exit
        }
        END { if (!found) print "none" }'
}

# wait_mode MODE [SECONDS]: true once the output shows MODE (within SECONDS, 10 unless given).
wait_mode() {
    for _ in $(seq $((${2:-10} * 20))); do
        [ "$(display_mode)" = "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# window_state ID: "Normal", "Iconic" or "Withdrawn", as the window manager set WM_STATE.
window_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}'
}

# is_full_screen ID: true when the window manager holds the window in the full-screen state.
is_full_screen() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN
}

# monotonic_now: microseconds of the clock the frame log stamps frames with.
monotonic_now() {
    "$TOOLS_DIR/monotonic-now"
}

# client_windows: the windows the window manager manages (their own ids, not its frames').
client_windows() {
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'
}

# client_name ID: the window's title (the UTF-8 one where the window sets it).
client_name() {
    local name
    name=$(xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p')
    [ -n "$name" ] || name=$(xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p')
    echo "$name"
}

# wait_client TITLE [SECONDS]: the id of a managed window titled TITLE (within SECONDS, 20 unless
# given; 0 looks once); the game's own boxes are windows of their own.
wait_client() {
    local id tries
    for ((tries = ${2:-20} * 10; tries >= 0; tries--)); do
        for id in $(client_windows); do
            [ "$(client_name "$id")" = "$1" ] && { echo "$id"; return 0; }
        done
        [ "$tries" -gt 0 ] && sleep 0.1
    done
    return 1
}

# live_guardians: display guardians still running for this test's display (a zombie, which only
# waits for init to reap it, does not count).
live_guardians() {
    local pid
    for pid in $(pgrep -x hemorune-guard); do
        case "$(ps -o stat= -p "$pid" 2>/dev/null)" in Z* | "") continue ;; esac
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
    done
}

# wait_no_guardian: true once no guardian of this display runs (within a second).
wait_no_guardian() {
    for _ in $(seq 20); do
        [ -z "$(live_guardians)" ] && return 0
        sleep 0.05
    done
    return 1
}

# start_ready PROGRAM: starts the program with its start-up report on and waits (up to 60 s) until
# the report says the first menu frame is shown. Keys typed while it still loads would come to it
# as one pump's press and release, and a menu would never see them.
start_ready() {
    local report="$WORK_DIR/startup.$1.txt"
    rm -f "$report"
    HEMORUNE_STARTUP_REPORT="$report" start_program "$1"
    for _ in $(seq 600); do
        grep -q '^first_frame_wall_clock_us' "$report" 2>/dev/null && return 0
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$1 ended during start-up"
        sleep 0.1
    done
    fail "$1 showed no menu frame within a minute"
}

# wait_active ID: waits (up to 5 s) until the window manager has made the window the active one,
# so that typed keys reach it (after a change of full screen the window is mapped anew).
wait_active() {
    local active
    for _ in $(seq 50); do
        active=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*$')
        [ -n "$active" ] && [ "$((active))" = "$(($1))" ] && return 0
        sleep 0.1
    done
    return 1
}
