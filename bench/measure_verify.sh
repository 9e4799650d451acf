#!/usr/bin/env bash
# The replay verifier's speed, desktop and browser, on the golden replay and on the replays the
# game tests keep (run `ctest -R ReplayRecording` in BUILD_DIR first): bench_verify's median CPU
# time of a re-run, then the browser build's verifier (WebAssembly under node), whole process.
#   bench/measure_verify.sh [BUILD_DIR [WEB_BUILD_DIR]]    (build, build-web)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
web=${2:-$here/build-web}
files=("$here/tests/replays/golden.hemorune-replay")
for file in "$build"/tests/kept-replays/*.hemorune-replay; do
    [ -f "$file" ] && files+=("$file")
done
cmake --build "$build" --target bench_verify >/dev/null
echo "desktop (bench_verify, CPU time of the re-run alone, median of 5):"
"$build/bench/bench_verify" "${files[@]}"
# The browser build's verifier, a process of node each time: the re-run's own time is told apart
# from node's start and the WebAssembly's compilation by verifying the same file once and six times
# in one process (best of 3 each).
best_ms() {
    local best="" start ms
    for _ in 1 2 3; do
        start=$(date +%s%N)
        node "$web/game/tools/hemorune-replay.js" verify "$@" >/dev/null
        ms=$((($(date +%s%N) - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
if [ -f "$web/game/tools/hemorune-replay.js" ]; then
    echo "browser build (node $(node --version); a whole process of one re-run, and a re-run alone):"
    printf '%-44s %9s %10s %10s %10s %8s\n' replay frames "process ms" "re-run ms" "per 5 min" faster
    for file in "${files[@]}"; do
        one=$(best_ms "$file")
        six=$(best_ms "$file" "$file" "$file" "$file" "$file" "$file")
        frames=$("$build/tools/hemorune-replay" info "$file" | sed -n 's/^  run *\([0-9]*\) frames.*/\1/p')
        rerun=$(echo "($six - $one) / 5" | bc -l)
        printf '%-44s %9s %10s %10.1f %10.1f %7.0fx\n' "$(basename "$file" | cut -c1-44)" \
            "$frames" "$one" "$rerun" "$(echo "$rerun * 18750 / $frames" | bc -l)" \
            "$(echo "$frames * 16 / $rerun" | bc -l)"
    done
fi
