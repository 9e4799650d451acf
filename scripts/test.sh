#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: unit and headless loop tests, the real-window
# tests under Xvfb, the Debian package from a Release build (installed and removed only on CI or
# with HEMORUNE_TEST_INSTALL=1), the fuzzers for a bounded number of runs, the start-up picture
# workers' tests built alone with ThreadSanitizer, the whole suite once more built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the browser build and its tests in
# headless Chromium, and the site hosted by nginx with the score server. Every build treats
# warnings as errors.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$here/scripts/setup.sh"

# No desktop and no sound card are assumed: GL tests get a virtual X server, OpenAL the null output.
export ALSOFT_DRIVERS=null
export SDL_AUDIODRIVER=dummy

run_suite() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -DHEMORUNE_WERROR=ON "$@"
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure -j"$jobs" --timeout 600 -LE long)
}

run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash "$here/tests/package/package_test.sh" "$here" "$here/build-release" "$here/build/tools"

# The kept corpora are replayed in every build's ctest; here each fuzzer runs for a minute more.
if [ -f "$here/fuzz/run.sh" ]; then
    HEMORUNE_FUZZ_SECONDS=${HEMORUNE_FUZZ_SECONDS:-60} bash "$here/fuzz/run.sh" "$here/build-fuzz"
fi

# Only the libraries and the one test program of the start-up picture workers (HEMORUNE_TSAN).
cmake -S "$here" -B "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEMORUNE_TSAN=ON \
    -DHEMORUNE_WERROR=ON
cmake --build "$here/build-tsan" -j"$jobs" --target test_startup_workers
(cd "$here/build-tsan" && ctest --output-on-failure --timeout 600)

ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DHEMORUNE_SANITIZE=ON -DHEMORUNE_BENCH=OFF

# The browser build after the desktop's suite, not beside it: both want the two cores.
HEMORUNE_WERROR=ON bash "$here/scripts/web.sh" --no-serve
# The decoders in WebAssembly, whose size_t has 32 bits: the kept corpora and the PngSuite.
bash "$here/fuzz/replay_web.sh" "$here/build-web/game"
bash "$here/tests/web/run.sh" "$here/build-web/site" "$here/build/run" "$here/build/tools"
# The hosting of dist/server/: nginx with the shipped site in front of the score server, played on.
bash "$here/tests/server/hosting.sh" "$here/build-web/site" "$here/build/tools/hemorune-scores"
echo "All Hemorune tests passed."
