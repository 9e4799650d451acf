#!/usr/bin/env bash
# hosting.sh SITE_DIR HEMORUNE_SCORES: the hosting of dist/server/ tested with the real parts.
# The systemd unit passes `systemd-analyze verify` (where the machine has it), with the built
# server in its ExecStart; then tests/web/hosting.test.js starts Debian's nginx with its own
# prefix and the shipped site configuration, serving SITE_DIR with a scores.json, in front of
# HEMORUNE_SCORES on SQLite, and plays on the page in headless Chromium. Ports from
# HEMORUNE_HOSTING_PORT (18300) to 2 above it. Prints an "ok:" line per check.
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 SITE_DIR HEMORUNE_SCORES" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
site=$(realpath "$1")
scores=$(realpath "$2")

problem() {
    echo "tests/server/hosting.sh: $*" >&2
    exit 2
}
[ -f "$site/wide.html" ] || problem "no wide.html in $site"
[ -x "$scores" ] || problem "no server $scores"
[ -d "$here/tests/web/node_modules/puppeteer-core" ] ||
    problem "no node_modules: run 'npm ci' in $here/tests/web first"
for tool in /usr/sbin/nginx /usr/bin/chromium node; do
    command -v "$tool" >/dev/null || problem "missing $tool"
done

started=$(date +%s)
if command -v systemd-analyze >/dev/null; then
    unit_dir=$(mktemp -d "${TMPDIR:-/tmp}/hemorune-unit.XXXXXX")
    sed "s#^ExecStart=/usr/bin/hemorune-scores #ExecStart=$scores #" \
        "$here/dist/server/hemorune-scores.service" >"$unit_dir/hemorune-scores.service"
    # verify's warnings (an unknown or misspelt key) go to its output with status 0: any output
    # fails.
    said=$(cd "$unit_dir" && systemd-analyze verify ./hemorune-scores.service 2>&1)
    status=$?
    exposure=$(cd "$unit_dir" && systemd-analyze security --offline=yes ./hemorune-scores.service 2>&1 |
        sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]* [A-Z]*\).*/\1/p')
    rm -rf "$unit_dir"
    if [ "$status" -ne 0 ] || [ -n "$said" ]; then
        echo "not ok: systemd-analyze verify hemorune-scores.service: $said" >&2
        exit 1
    fi
    echo "ok: systemd-analyze verify finds nothing in hemorune-scores.service; its exposure: $exposure"
else
    echo "skipped: no systemd-analyze to verify hemorune-scores.service"
fi

cd "$here/tests/web" || exit 2
# The browser tests' library makes a folder for screenshots; these tests take none.
shots=$(mktemp -d "${TMPDIR:-/tmp}/hemorune-hosting-shots.XXXXXX")
HEMORUNE_SITE_DIR=$site HEMORUNE_SCORES=$scores HEMORUNE_WEB_SHOTS=$shots \
    node --test --test-concurrency=1 --test-reporter=./lib/report.js --test-reporter-destination=stdout \
    hosting.test.js
status=$?
rm -rf "$shots"
echo "hosting tests took $(($(date +%s) - started)) s"
exit "$status"
