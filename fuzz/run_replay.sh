#!/usr/bin/env bash
# Builds the replay fuzz target (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# clang) in BUILD_DIR/replay, a CMake build of the game's layers alone, and runs it for a bounded
# number of inputs from the corpus kept in fuzz/corpus/replay (real replays and what earlier runs
# found). Any crash, sanitizer report or timeout fails the script; what the run finds goes to
# BUILD_DIR/corpus/replay, and fuzz/keep.sh merges it into fuzz/corpus.
#   fuzz/run.sh BUILD_DIR --replay   HEMORUNE_FUZZ_RUNS (default 200000) inputs,
#                                    HEMORUNE_FUZZ_SECONDS (default 240) at most
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/run.sh BUILD_DIR --replay}
runs=${HEMORUNE_FUZZ_RUNS:-200000}
mkdir -p "$build/corpus/replay" "$build/artifacts"
cmake -S "$here" -B "$build/replay" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="${HEMORUNE_FUZZ_CC:-clang-14}" \
    -DCMAKE_CXX_COMPILER="${HEMORUNE_FUZZ_CXX:-clang++-14}" \
    -DHEMORUNE_FUZZ_REPLAY=ON -DHEMORUNE_BENCH=OFF >/dev/null
cmake --build "$build/replay" -j"$(nproc)" --target replay_fuzzer
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzz: replay, $runs runs"
"$build/replay/fuzz/replay_fuzzer" -runs="$runs" -max_total_time="${HEMORUNE_FUZZ_SECONDS:-240}" \
    -timeout=20 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$build/corpus/replay" "$here/fuzz/corpus/replay"
echo "fuzz: no findings"
