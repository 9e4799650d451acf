#!/usr/bin/env bash
# Builds a fuzz target over the game's layers (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) in BUILD_DIR/replay, a CMake build of the game's layers and
# the score server's library alone, and runs it for a bounded number of inputs from its corpus kept
# in fuzz/corpus (real replays, requests, and what earlier runs found). Any crash, sanitizer report
# or timeout fails the script; what the run finds goes to BUILD_DIR/corpus/TARGET, and fuzz/keep.sh
# merges it into fuzz/corpus.
#   fuzz/run_replay.sh BUILD_DIR [TARGET]   TARGET: replay (the default: the replay reader and
#                                           the re-run, fuzz/run.sh BUILD_DIR --replay) or
#                                           scores_request (the score server's request handler,
#                                           one of fuzz/run.sh's default targets);
#                                           HEMORUNE_FUZZ_RUNS (default 200000) inputs,
#                                           HEMORUNE_FUZZ_SECONDS (default 240) at most
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/run_replay.sh BUILD_DIR [replay|scores_request]}
target=${2:-replay}
runs=${HEMORUNE_FUZZ_RUNS:-200000}
case $target in
replay) options=() ;;
scores_request) options=(-dict="$here/fuzz/scores_request.dict") ;;
*)
    echo "fuzz: no target $target over the game's layers" >&2
    exit 2
    ;;
esac
mkdir -p "$build/corpus/$target" "$build/artifacts"
cmake -S "$here" -B "$build/replay" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="${HEMORUNE_FUZZ_CC:-clang-14}" \
    -DCMAKE_CXX_COMPILER="${HEMORUNE_FUZZ_CXX:-clang++-14}" \
    -DHEMORUNE_FUZZ_REPLAY=ON -DHEMORUNE_BENCH=OFF >/dev/null
cmake --build "$build/replay" -j"$(nproc)" --target "${target}_fuzzer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzz: $target, $runs runs"
"$build/replay/fuzz/${target}_fuzzer" -runs="$runs" \
    -max_total_time="${HEMORUNE_FUZZ_SECONDS:-240}" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    "${options[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
    "$build/corpus/$target" "$here/fuzz/corpus/$target"
echo "fuzz: no findings"
