#!/usr/bin/env bash
# The Debian package, built as a packager would: a Release build with Debian's default flags and
# warnings as errors, in the games layout, packed by cpack. Its fields and files, lintian, the
# AppStream file, the desktop entry, the manual pages and the launchers' options are checked from
# the package itself. Installing it changes the machine, so apt-get install, a start from the
# desktop entry and an F2 game under Xvfb, and apt-get remove run only on CI (CI=true) or when
# HEMORUNE_TEST_INSTALL=1 asks; otherwise the script says it skipped them.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR TOOLS_DIR   (TOOLS_DIR: a test build's send-close)
set -u
SOURCE_DIR=$(cd "$1" && pwd)
BUILD_DIR=$2
TOOLS_DIR=$(cd "$3" && pwd)
RUN_DIR=$BUILD_DIR/run
source "$SOURCE_DIR/tests/realwindow/lib/xtest.bash"
export XDG_CACHE_HOME=$WORK_DIR/cache XDG_CONFIG_HOME=$WORK_DIR/config
export DISPLAY=${DISPLAY:-}

SYSTEM_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
ICON_SIZES=(16 32 48 64 128 256)
PROGRAMS=(hemorune hemorune-wide)
# The one place the version and its release date are written.
VERSION=$(sed -n 's/^project(Hemorune VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
RELEASE_DATE=$(sed -n 's/^set(HEMORUNE_RELEASE_DATE \([0-9-]*\))$/\1/p' \
    "$SOURCE_DIR/CMakeLists.txt")
[ -n "$VERSION" ] && [ -n "$RELEASE_DATE" ] ||
    fail "no version or release date in CMakeLists.txt ('$VERSION', '$RELEASE_DATE')"

# run_logged LOG COMMAND...: runs COMMAND with its output in LOG, shown only when it fails.
run_logged() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; fail "failed: $*"; }
}

build_package() {
    # CMake reads no CPPFLAGS, so they join the compile flags, as Debian's own CMake tooling does.
    # dpkg-buildflags maps the source directory in debug paths, so it runs from there.
    local cppflags cflags cxxflags ldflags
    cppflags=$(cd "$SOURCE_DIR" && dpkg-buildflags --get CPPFLAGS)
    cflags="$(cd "$SOURCE_DIR" && dpkg-buildflags --get CFLAGS) $cppflags"
    cxxflags="$(cd "$SOURCE_DIR" && dpkg-buildflags --get CXXFLAGS) $cppflags"
    ldflags=$(cd "$SOURCE_DIR" && dpkg-buildflags --get LDFLAGS)
    run_logged "$WORK_DIR/configure.log" cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" \
        -DCMAKE_BUILD_TYPE=Release -DHEMORUNE_WERROR=ON -DHEMORUNE_GAMES_LAYOUT=ON \
        -DHEMORUNE_TESTS=OFF -DHEMORUNE_BENCH=OFF -DCMAKE_C_FLAGS="$cflags" \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
    run_logged "$WORK_DIR/build.log" cmake --build "$BUILD_DIR" -j"$(nproc)"
    rm -f "$BUILD_DIR"/hemorune_*.deb
    run_logged "$WORK_DIR/cpack.log" cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" \
        -B "$BUILD_DIR"
    DEB=$BUILD_DIR/hemorune_${VERSION}_$(dpkg --print-architecture).deb
    [ -f "$DEB" ] || fail "cpack made no $DEB: $(ls "$BUILD_DIR"/*.deb 2>&1)"
    ROOT=$WORK_DIR/root
    dpkg-deb -x "$DEB" "$ROOT" || fail "cannot unpack $DEB"
    echo "ok: $(basename "$DEB"), $(stat -c %s "$DEB") bytes, from a Release build with" \
        "dpkg-buildflags and -Werror"
}

field() {
    dpkg-deb -f "$DEB" "$1"
}

check_control() {
    [ "$(field Package)" = hemorune ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), not $VERSION"
    [ "$(field Section)" = games ] || fail "Section: $(field Section)"
    field Maintainer | grep -Eqx '[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>' ||
        fail "Maintainer is not 'Name <address>': $(field Maintainer)"
    local description extended
    description=$(field Description)
    extended=$(sed -n '2,$p' <<<"$description" | grep -c '[a-z]')
    [ "$extended" -ge 3 ] || fail "the description has no extended part: $description"
    # Depends: the font the data link into, and what dpkg-shlibdeps found in the programs.
    local depends package
    depends=$(field Depends)
    for package in fonts-dejavu-core libsdl2-2.0-0 libopenal1 libalut0 libftgl2 libgl1 libx11-6 libxrandr2 \
        libc6; do
        grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
    done
    echo "ok: control fields; Depends: $depends"
}

check_files() {
    local program
    for program in "${PROGRAMS[@]}"; do
        local launcher=$ROOT/usr/games/$program binary=$ROOT/usr/lib/games/hemorune/$program
        [ -x "$launcher" ] && [ "$(head -n 1 "$launcher")" = "#!/bin/sh" ] ||
            fail "no sh launcher /usr/games/$program"
        file -b "$binary" | grep -q '^ELF.*, stripped' ||
            fail "/usr/lib/games/hemorune/$program is not a stripped program: $(file -b "$binary")"
    done

    # The replay verifier: a command of its own that needs no display, sound or GL.
    local verifier=$ROOT/usr/bin/hemorune-replay needed
    file -b "$verifier" | grep -q '^ELF.*, stripped' ||
        fail "/usr/bin/hemorune-replay is not a stripped program: $(file -b "$verifier" 2>&1)"
    needed=$(ldd "$verifier" | grep -Eio 'lib(SDL2|GL|GLU|EGL|GLX|openal|alut|freetype|ftgl|X11)[^ ]*' |
        sort -u | tr '\n' ' ')
    [ -z "$needed" ] || fail "hemorune-replay links $needed"
    "$verifier" verify "$SOURCE_DIR/tests/replays/golden.hemorune-replay" >"$WORK_DIR/verify.log" ||
        fail "the packaged hemorune-replay does not verify the golden replay: $(cat "$WORK_DIR/verify.log")"

    # The data are the Release build's run directory, less the programs and high scores, with
    # the font a relative link to the system's copy.
    local data=$ROOT/usr/share/games/hemorune expected actual
    expected=$(cd "$RUN_DIR" && find . -type f ! -name hemorune ! -name hemorune-wide \
        ! -name 'hiscore.txt*' ! -path './replays/*' | sort)
    actual=$(cd "$data" && find . ! -type d | sort)
    [ "$expected" = "$actual" ] ||
        fail "packaged data differ from the run directory's:
$(diff <(echo "$expected") <(echo "$actual"))"
    local font=$data/csnpwdt.ttf target
    [ -L "$font" ] || fail "the packaged font is not a link"
    target=$(readlink "$font")
    [ "${target#/}" = "$target" ] || fail "the font link is absolute: $target"
    [ "$(realpath -m "/usr/share/games/hemorune/$target")" = "$SYSTEM_FONT" ] ||
        fail "the font link $target does not lead to $SYSTEM_FONT"
    dpkg -S "$SYSTEM_FONT" | grep -q '^fonts-dejavu-core:' ||
        fail "$SYSTEM_FONT does not come from fonts-dejavu-core"

    local size icon
    for size in "${ICON_SIZES[@]}"; do
        icon=$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/hemorune.png
        [ "$(/usr/bin/identify -format '%wx%h' "$icon" 2>&1)" = "${size}x${size}" ] ||
            fail "no ${size}x${size} icon"
    done

    # gzip -9n: no file name and no time stamp in the header, best compression.
    local doc=$ROOT/usr/share/doc/hemorune compressed
    for compressed in "$ROOT"/usr/share/man/man6/hemorune.6.gz \
        "$ROOT"/usr/share/man/man6/hemorune-wide.6.gz "$ROOT"/usr/share/man/man1/hemorune-replay.1.gz \
        "$doc/changelog.gz"; do
        [ "$(od -An -tx1 -j3 -N6 "$compressed" | tr -d ' ')" = 000000000002 ] ||
            fail "${compressed#"$ROOT"} is not compressed with gzip -9n"
    done
    [ "$(head -n 1 "$doc/copyright")" = \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: MIT' "$doc/copyright" && grep -qx 'License: bitstream-vera' \
        "$doc/copyright" || fail "the copyright file lacks the MIT or the font's licence"
    local changes
    changes=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version 2>&1) &&
        [ "$changes" = "$VERSION" ] || fail "changelog.gz: version '$changes', not $VERSION"
    [ "$(date -u -d "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Date)" +%F)" = \
        "$RELEASE_DATE" ] || fail "changelog.gz is not dated $RELEASE_DATE"
    echo "ok: programs, launchers, data, font link, icons, compressed pages and changelog"
}

# check_manual MANPATH_ROOT: both pages render without a groff warning and carry the version.
check_manual() {
    local page text
    for page in hemorune hemorune-wide; do
        # From the manual's root, as man reads the link page hemorune-wide.6's ".so man6/...".
        text=$(cd "$1/usr/share/man" && MANWIDTH=80 man -P cat -l "man6/$page.6.gz" 2>&1) ||
            fail "man cannot show $page.6.gz"
        grep -q "^Hemorune $VERSION  *$RELEASE_DATE  *HEMORUNE(6)$" <<<"$text" ||
            fail "$page.6.gz does not show version $VERSION of $RELEASE_DATE"
        grep -q '/usr/share/games/hemorune/' <<<"$text" || fail "$page.6.gz names no data path"
    done
    text=$(cd "$1/usr/share/man" && MANWIDTH=80 man -P cat -l man1/hemorune-replay.1.gz 2>&1) ||
        fail "man cannot show hemorune-replay.1.gz"
    grep -q "^Hemorune $VERSION  *$RELEASE_DATE  *HEMORUNE-REPLAY(1)$" <<<"$text" ||
        fail "hemorune-replay.1.gz does not show version $VERSION of $RELEASE_DATE"
    local source
    for source in man6/hemorune.6.gz man1/hemorune-replay.1.gz; do
        zcat "$1/usr/share/man/$source" | groff -t -man -Tutf8 -ww -z 2>"$WORK_DIR/groff.log"
        [ -s "$WORK_DIR/groff.log" ] && fail "groff warns on $source: $(cat "$WORK_DIR/groff.log")"
    done
    echo "ok: the three manual pages render with version $VERSION of $RELEASE_DATE"
}

check_metadata() {
    local metainfo=$ROOT/usr/share/metainfo/invalid.hemorune.Hemorune.metainfo.xml report
    [ -f "$metainfo" ] || fail "no AppStream file"
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
        fail "appstreamcli validate failed: $report"
    grep -Eq '^ *[EW]:' <<<"$report" && fail "appstreamcli reports errors or warnings: $report"
    grep -q "<release version=\"$VERSION\" date=\"$RELEASE_DATE\"/>" "$metainfo" ||
        fail "the AppStream release is not $VERSION of $RELEASE_DATE"
    echo "ok: appstreamcli validate --no-net: no error or warning; its notes:"
    grep -E '^ *[IP]:' <<<"$report" | sed 's/^ */    /'

    local desktop=$ROOT/usr/share/applications/hemorune.desktop
    desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
    [ "$(grep '^Exec=' "$desktop")" = "Exec=/usr/games/hemorune
Exec=/usr/games/hemorune-wide" ] || fail "desktop entry Exec lines: $(grep '^Exec=' "$desktop")"
    echo "ok: the desktop entry validates and runs /usr/games/hemorune and hemorune-wide"

    lintian --display-info "$DEB" >"$WORK_DIR/lintian.log" 2>&1
    local status=$?
    grep -v '^running with root privileges' "$WORK_DIR/lintian.log" | sed 's/^/    /'
    grep -q '^E:' "$WORK_DIR/lintian.log" && fail "lintian reports errors"
    [ "$status" = 0 ] || fail "lintian ended with status $status"
    echo "ok: lintian reports no error"
}

# check_options DIR: --help, --version and bad arguments of the launchers in DIR; none of them
# starts the game or makes the player's directory.
check_options() {
    local dir=$1 program out status home=$WORK_DIR/options-home
    for program in "${PROGRAMS[@]}"; do
        local run=(env -u XDG_DATA_HOME HOME="$home" DISPLAY= "$dir/$program")
        out=$("${run[@]}" --version 2>"$WORK_DIR/err") || fail "$program --version failed"
        [ "$out" = "$program (Hemorune) $VERSION, released $RELEASE_DATE" ] ||
            fail "$program --version: '$out'"
        out=$("${run[@]}" --help 2>"$WORK_DIR/err") || fail "$program --help failed"
        [ -s "$WORK_DIR/err" ] && fail "$program --help wrote to stderr: $(cat "$WORK_DIR/err")"
        grep -q "^Usage: $program \[--help | --version | --replay FILE \[--speed SPEED\]\]$" \
            <<<"$out" &&
            grep -q "^Your directory: $home/.local/share/hemorune$" <<<"$out" &&
            grep -q '^Exit status:' <<<"$out" ||
            fail "$program --help lacks the usage, the player's directory or the statuses: $out"
        local bad
        for bad in --bogus -h --help=1 "--help --version" "--version extra" "--speed 2" \
            --replay "--replay a --replay b" "--replay a --speed 3" "--replay a extra"; do
            status=0
            # shellcheck disable=SC2086 # a case of two words is two arguments
            out=$("${run[@]}" $bad 2>"$WORK_DIR/err") || status=$?
            [ "$status" = 2 ] && [ -z "$out" ] && grep -q "^Usage: $program " "$WORK_DIR/err" ||
                fail "$program $bad: status $status, stdout '$out', stderr '$(cat "$WORK_DIR/err")'"
        done
    done
    [ -e "$home" ] && fail "an option made the player's directory"
    echo "ok: both launchers in $dir answer --help and --version and refuse other arguments"
}

INSTALLED_BY_TEST=""
remove_installed() {
    if [ -n "$INSTALLED_BY_TEST" ]; then
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y hemorune >/dev/null 2>&1
        INSTALLED_BY_TEST=""
    fi
}

# Install, play from the desktop entry and with F2, read the manual, and remove: every installed
# file goes, the player's high scores stay.
check_install() {
    SUDO=""
    [ "$(id -u)" = 0 ] || SUDO=sudo
    dpkg-query -W -f='${Status}' hemorune 2>/dev/null | grep -q 'install ok installed' &&
        fail "hemorune is already installed on this machine; remove it before this test"
    INSTALLED_BY_TEST=yes
    trap 'remove_installed; cleanup' EXIT
    run_logged "$WORK_DIR/apt-install.log" $SUDO env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y "$(realpath "$DEB")"
    dpkg-query -W -f='${Status}' hemorune | grep -q 'install ok installed' ||
        fail "apt-get install did not install hemorune"
    local installed
    installed=$(dpkg -L hemorune | while read -r path; do
        [ -d "$path" ] && [ ! -L "$path" ] || echo "$path"
    done)
    echo "ok: apt-get install put $(wc -l <<<"$installed") files in place"
    check_options /usr/games

    local home=$ROOT-home dir exec
    dir=$home/.local/share/hemorune
    mkdir -p "$home"
    exec=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' /usr/share/applications/hemorune.desktop)
    [ "$exec" = /usr/games/hemorune ] || fail "the installed desktop entry runs '$exec'"
    start_x 800x600
    (exec setsid env -u XDG_DATA_HOME HOME="$home" $exec) >"$WORK_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    local window
    window=$(find_window Hemorune 120) || fail "the desktop entry's $exec opened no window"
    wait_first_frame 120
    close_until_exit "$window"
    [ "$PROGRAM_STATUS" = 0 ] || fail "a close in the menu ended $exec with '$PROGRAM_STATUS'"
    [ -L "$dir/help.txt" ] && [ "$(readlink "$dir/help.txt")" = /usr/share/games/hemorune/help.txt ] ||
        fail "the player's directory has no link to the installed data"
    cmp -s "$dir/csnpwdt.ttf" "$SYSTEM_FONT" || fail "the player's font is not $SYSTEM_FONT"
    stop_all
    echo "ok: the desktop entry's $exec opened the window and a close ended it with 0"

    start_x 1280x800
    (exec setsid env -u XDG_DATA_HOME HOME="$home" /usr/games/hemorune-wide) \
        >"$WORK_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    window=$(find_window Hemorune 120) || fail "/usr/games/hemorune-wide opened no window"
    wait_first_frame 120
    play_f2_game "$dir/hiscore.txt"
    close_until_exit "$window"
    [ "$PROGRAM_STATUS" = 0 ] || fail "hemorune-wide: a close ended it with '$PROGRAM_STATUS'"
    stop_all
    cp "$dir/hiscore.txt" "$WORK_DIR/hiscore.kept"
    echo "ok: an F2 game of /usr/games/hemorune-wide wrote $dir/hiscore.txt"

    # Its replay: exact for the installed verifier with the high score's score, and played back
    # to the same result by the launcher, given a path relative to where it was started.
    local replay line score
    replay=$(ls "$dir"/replays/*.hemorune-replay 2>/dev/null | head -n 1)
    [ -n "$replay" ] || fail "the F2 game left no replay in $dir/replays"
    score=$(sed -n 's/^Unknown *\(-\?[0-9]*\)$/\1/p' "$dir/hiscore.txt")
    line=$(cd "$dir/replays" && /usr/bin/hemorune-replay verify "$(basename "$replay")") ||
        fail "the installed verifier: $line"
    [[ "$line" =~ ": exact: hemorune-wide score $score " ]] || fail "the installed verifier says '$line'"
    start_x 1280x800
    (cd "$dir/replays" && exec setsid env -u XDG_DATA_HOME HOME="$home" \
        /usr/games/hemorune-wide --replay "$(basename "$replay")" --speed 16) \
        >"$WORK_DIR/watch.log" 2>"$WORK_DIR/program.log" &
    PROGRAM_PID=$!
    for _ in $(seq 1200); do
        kill -0 "$PROGRAM_PID" 2>/dev/null || break
        sleep 0.1
    done
    wait_program_status
    [ "$PROGRAM_STATUS" = 0 ] && [ "$(sed 's/^.*: exact: /exact: /' "$WORK_DIR/watch.log")" = \
        "exact: ${line#*: exact: }" ] ||
        fail "hemorune-wide --replay: status $PROGRAM_STATUS, '$(cat "$WORK_DIR/watch.log")'"
    stop_all
    echo "ok: its replay verifies exact (score $score) and the launcher plays it back to the same line"

    local page text
    for page in hemorune hemorune-wide; do
        text=$(MANWIDTH=80 man -P cat 6 $page 2>&1) || fail "man 6 $page failed: $text"
        grep -q "^Hemorune $VERSION " <<<"$text" || fail "man 6 $page shows no version $VERSION"
    done
    echo "ok: man 6 hemorune and man 6 hemorune-wide render"

    run_logged "$WORK_DIR/apt-remove.log" $SUDO env DEBIAN_FRONTEND=noninteractive \
        apt-get remove -y hemorune
    INSTALLED_BY_TEST=""
    local path left=""
    while read -r path; do
        [ -e "$path" ] || [ -L "$path" ] && left+=" $path"
    done <<<"$installed"
    for path in /usr/lib/games/hemorune /usr/share/games/hemorune /usr/share/doc/hemorune; do
        [ -e "$path" ] && left+=" $path"
    done
    [ -z "$left" ] || fail "apt-get remove left:$left"
    cmp -s "$dir/hiscore.txt" "$WORK_DIR/hiscore.kept" ||
        fail "apt-get remove did not keep the player's hiscore.txt"
    echo "ok: apt-get remove took every installed file and kept the player's hiscore.txt"
}

build_package
check_control
check_files
check_manual "$ROOT"
check_metadata
check_options "$ROOT/usr/games"
if [ "${CI:-}" = true ] || [ "${HEMORUNE_TEST_INSTALL:-}" = 1 ]; then
    check_install
else
    echo "skipped: install, start and removal of the package (they change this machine; CI=true" \
        "or HEMORUNE_TEST_INSTALL=1 runs them)"
fi
echo "Package checks passed."
