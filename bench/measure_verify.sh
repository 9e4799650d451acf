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
if [ -f "$web/game/tools/hemorune-replay.js" ]; then
    echo "browser build (node $(node --version), the whole command, best of 3 wall times):"
    for file in "${files[@]}"; do
        best=""
        for _ in 1 2 3; do
            start=$(date +%s%N)
            node "$web/game/tools/hemorune-replay.js" verify "$file" >/dev/null
            ms=$((($(date +%s%N) - start) / 1000000))
            [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
        done
        frames=$("$build/tools/hemorune-replay" info "$file" | sed -n 's/^  run *\([0-9]*\) frames.*/\1/p')
        printf '%-44s %9s frames %7s ms  %7.0fx\n' "$(basename "$file" | cut -c1-44)" "$frames" \
            "$best" "$(echo "$frames * 16 / $best" | bc -l)"
    done
fi
