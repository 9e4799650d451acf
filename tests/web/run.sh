#!/usr/bin/env bash
# run.sh SITE_DIR RUN_DIR TOOLS_DIR: the browser build in SITE_DIR played in headless Chromium with
# real key events, beside the native programs of RUN_DIR (under private X servers, with the
# real-window tests' tools in TOOLS_DIR) for the pictures to compare. One browser at a time;
# prints an "ok:" line per check and exits non-zero on any failure.
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 SITE_DIR RUN_DIR TOOLS_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
site=$(realpath "$1")
run=$(realpath "$2")
tools=$(realpath "$3")

problem() {
    echo "tests/web: $*" >&2
    exit 2
}
[ -f "$site/index.html" ] && [ -f "$site/wide.html" ] || problem "no index.html and wide.html in $site"
[ -x "$run/hemorune" ] && [ -x "$run/hemorune-wide" ] || problem "no native programs in $run"
[ -x "$tools/send-close" ] || problem "no real-window test tools in $tools"
[ -d "$here/node_modules/puppeteer-core" ] ||
    problem "no node_modules: run 'npm ci' in $here first (puppeteer-core, pinned in package.json)"
for tool in /usr/bin/chromium /usr/bin/convert /usr/bin/compare /usr/bin/import Xvfb xdotool xdpyinfo node; do
    command -v "$tool" >/dev/null || problem "missing $tool"
done

# Screenshots stay for a look afterwards (the native ones and the browser's canvas).
shots=${HEMORUNE_WEB_SHOTS:-$(mktemp -d "${TMPDIR:-/tmp}/hemorune-web.XXXXXX")}
mkdir -p "$shots" || problem "cannot make $shots"
echo "screenshots in $shots"

cd "$here" || exit 2
started=$(date +%s)
HEMORUNE_SITE_DIR=$site RUN_DIR=$run TOOLS_DIR=$tools HEMORUNE_WEB_SHOTS=$shots \
    node --test --test-concurrency=1 --test-reporter=./lib/report.js --test-reporter-destination=stdout \
    pages.test.js sound.test.js scores.test.js boxes.test.js gamepad.test.js replays.test.js
status=$?
echo "browser tests took $(($(date +%s) - started)) s"
exit "$status"
