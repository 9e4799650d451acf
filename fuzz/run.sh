#!/usr/bin/env bash
# Builds the decoder fuzzers (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, clang)
# in BUILD_DIR and runs each one for a bounded number of inputs (the inflate decoder also against
# its bit-at-a-time reference), starting from the corpus kept in fuzz/corpus, the PngSuite and
# zlib streams of every kind. Any crash, sanitizer report, failed check or timeout fails the
# script. What a run finds goes to BUILD_DIR/corpus; fuzz/keep.sh merges it into fuzz/corpus.
#   fuzz/run.sh [--m32] BUILD_DIR    HEMORUNE_FUZZ_RUNS (default 200000) inputs per target,
#                                    HEMORUNE_FUZZ_SECONDS (default 240) at most per target,
#                                    HEMORUNE_FUZZ_TARGETS (default "inflate inflate_diff png
#                                    scores_request"; with --m32 the decoders' three alone)
#   fuzz/run.sh BUILD_DIR --replay   the replay target instead (fuzz/run_replay.sh), with the
#                                    same runs and seconds
# scores_request, the score server's request handler, is built by fuzz/run_replay.sh in a clang
# build of the game's layers (BUILD_DIR/replay), with the same runs and seconds.
# --m32 builds the decoders' targets for i386 (clang -m32, Debian's libc6-dev-i386, lib32stdc++-12-dev,
# gcc-multilib and the i386 runtimes of libclang-rt-14-dev): a 32-bit size_t, as the browser
# build's WebAssembly has, where a size product wraps that a 64-bit build never sees. Give it a
# BUILD_DIR of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=()
if [ "${1:-}" = --m32 ]; then
    arch=(-m32)
    shift
fi
build=${1:?usage: fuzz/run.sh [--m32] BUILD_DIR [--replay]}
# The replay reader and the re-run of what it reads: a target of its own, built with the game's
# layers (fuzz/run_replay.sh).
if [ "${2:-}" = "--replay" ]; then
    exec bash "$here/fuzz/run_replay.sh" "$build"
fi
runs=${HEMORUNE_FUZZ_RUNS:-200000}
cxx=${HEMORUNE_FUZZ_CXX:-clang++-14}

suite=${HEMORUNE_PNGSUITE:-}
if [ -z "$suite" ]; then
    if [ -d "$here/../shared/pngsuite" ]; then
        suite="$here/../shared/pngsuite"
    else
        suite=/work/shared/pngsuite
    fi
fi

mkdir -p "$build/seeds/inflate" "$build/seeds/png" "$build/corpus/inflate" "$build/corpus/png" \
    "$build/corpus/inflate_diff" "$build/artifacts"
# Under the sanitizers; the fuzzers' own code also with libFuzzer's coverage hooks.
sanitized=("${arch[@]}" -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
    -fno-sanitize-recover=all -ffp-contract=off -I"$here/src")
flags=("${sanitized[@]}" -fsanitize=fuzzer)
# The decoder library's sources, as CMakeLists.txt lists them.
decoders=("$here/src/media/byte_buffer.cpp" "$here/src/media/inflate.cpp"
    "$here/src/media/inflate_tables.cpp" "$here/src/media/png.cpp" "$here/src/media/png_rows.cpp")
"$cxx" "${flags[@]}" "$here/fuzz/inflate_fuzzer.cpp" "${decoders[@]}" -o "$build/inflate_fuzzer"
# A picture as the game loads it: the decode, then its cover.
"$cxx" "${flags[@]}" "$here/fuzz/png_fuzzer.cpp" "${decoders[@]}" \
    "$here/src/media/picture_file.cpp" "$here/src/media/texture_cover.cpp" -o "$build/png_fuzzer"
# The table-driven inflate against the bit-at-a-time reference kept in the tests. The reference
# is built without the coverage hooks (still under the sanitizers): the fuzzer steers by the
# decoder under test, and the hooks on the reference's every bit took most of the run's time.
"$cxx" "${sanitized[@]}" -c "$here/tests/media/reference_inflate.cpp" -o "$build/reference_inflate.o"
"$cxx" "${flags[@]}" -I"$here/tests/media" "$here/fuzz/inflate_diff_fuzzer.cpp" "${decoders[@]}" \
    "$build/reference_inflate.o" -o "$build/inflate_diff_fuzzer"
# The seeds are only bytes: their maker is a native program, with the native zlib.
"$cxx" -std=c++20 -O1 "$here/fuzz/make_seeds.cpp" -lz -o "$build/make_seeds"
"$build/make_seeds" "$build/seeds/inflate"
cp "$suite"/*.png "$build/seeds/png/"

asan_options=detect_leaks=1
runner=()
if [ ${#arch[@]} -gt 0 ]; then
    # A 4 GiB address space: freed pictures of a few hundred MB must not pile up in quarantine.
    asan_options=detect_leaks=0:quarantine_size_mb=16
    if ! "$build/inflate_fuzzer" -help=1 >/dev/null 2>&1; then
        # A kernel without 32-bit emulation runs them under QEMU's user mode (Debian's qemu-user),
        # where LeakSanitizer hangs at the exit and directories cannot be listed: the inputs go
        # in as a list instead.
        command -v qemu-i386 >/dev/null ||
            { echo "fuzz: this kernel runs no i386 programs, and qemu-i386 is missing" >&2; exit 1; }
        runner=(qemu-i386)
    fi
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan_options}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The wall-time bound keeps a loaded machine from stretching the run; on an idle one the input
# count ends it first.
common=(-runs="$runs" -max_total_time="${HEMORUNE_FUZZ_SECONDS:-240}" -timeout=20
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/")
kept="$here/fuzz/corpus"

# Under QEMU the runs go in rounds of fresh processes: after some thousands to hundreds of
# thousands of inputs QEMU's mappings can hand ASan's allocator an address it cannot take (a CHECK
# on AddrIsInMem), and libFuzzer's own sampling of the corpus can die of a floating-point
# exception, whatever the input. Such a stop, whose input then runs cleanly on its own, starts the
# next round; any other stop fails the script. Each round starts from everything found so far.
# fuzz_under_qemu TARGET OUTPUT_CORPUS SEED_DIRECTORY... (its options in fuzz_options)
fuzz_under_qemu() {
    local target=$1
    shift
    local list="$build/inputs-$target.txt" log="$build/round-$target.log"
    local seconds=${HEMORUNE_FUZZ_SECONDS:-240} done=0 started=$SECONDS round executed artifact
    while [ "$done" -lt "$runs" ] && [ $((SECONDS - started)) -lt "$seconds" ]; do
        round=$((runs - done < 200000 ? runs - done : 200000))
        find "$@" -type f | paste -sd, >"$list"
        # -entropic=0: the entropic schedule's sampling dies of a floating-point exception under
        # QEMU more often still.
        if "${runner[@]}" "$build/${target}_fuzzer" "${common[@]}" "${fuzz_options[@]}" \
            -runs="$round" -max_total_time=$((seconds - (SECONDS - started))) -entropic=0 \
            -seed_inputs=@"$list" "$1" >"$log" 2>&1; then
            executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        else
            artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
            if ! grep -qE 'CHECK failed: .*AddrIsInMem|SUMMARY: .*FPE .*piecewise_constant_distribution' \
                "$log" || [ -z "$artifact" ] ||
                ! "${runner[@]}" "$build/${target}_fuzzer" "$artifact" >/dev/null 2>&1; then
                cat "$log"
                return 1
            fi
            executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
            echo "fuzz: $target: QEMU failed ASan's allocator or libFuzzer's sampling after" \
                "$executed runs; $artifact runs cleanly on its own: a new round"
            rm -f "$artifact"
        fi
        done=$((done + ${executed:-0}))
        echo "fuzz: $target: $done runs, $(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") exec/s in the last round"
    done
}

# fuzz TARGET OPTIONS... -- OUTPUT_CORPUS SEED_DIRECTORY...
fuzz() {
    local target=$1
    shift
    fuzz_options=()
    while [ "$1" != -- ]; do
        fuzz_options+=("$1")
        shift
    done
    shift
    if [ ${#runner[@]} -gt 0 ]; then
        fuzz_under_qemu "$target" "$@"
    else
        "$build/${target}_fuzzer" "${common[@]}" "${fuzz_options[@]}" "$@"
    fi
}

# HEMORUNE_FUZZ_TARGETS picks some of them (all by default), for runs side by side. The request
# handler's target needs the server's libraries, which are not there for i386.
default_targets="inflate inflate_diff png scores_request"
if [ ${#arch[@]} -gt 0 ]; then
    default_targets="inflate inflate_diff png"
fi
for target in ${HEMORUNE_FUZZ_TARGETS-$default_targets}; do
    case $target in
    inflate)
        echo "fuzz: inflate, $runs runs"
        fuzz inflate -max_len=4096 -- "$build/corpus/inflate" "$kept/inflate" "$build/seeds/inflate"
        ;;
    inflate_diff)
        echo "fuzz: inflate against the reference, $runs runs"
        fuzz inflate_diff -max_len=4096 -- "$build/corpus/inflate_diff" "$kept/inflate" \
            "$build/seeds/inflate"
        ;;
    png)
        echo "fuzz: png, $runs runs"
        fuzz png -max_len=8192 -dict="$here/fuzz/png.dict" -- "$build/corpus/png" "$kept/png" \
            "$build/seeds/png"
        ;;
    scores_request)
        bash "$here/fuzz/run_replay.sh" "$build" scores_request
        ;;
    *)
        echo "fuzz: no target $target" >&2
        exit 2
        ;;
    esac
done
echo "fuzz: no findings"
