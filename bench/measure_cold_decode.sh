#!/usr/bin/env bash
# Cold decode, whole process: `hemorune-assets decode FILE.png OUT.rgba` (ours) against
# png_cold_libpng (libpng's simplified API, the same work) on the 1024 x 1024 photo-like picture
# and the 1024 x 1024 sprite sheet that bench_decoders makes. The four commands (ours, libpng,
# and each program's bare start: `hemorune-assets decode` and png_cold_libpng without files, which
# print their usage and end) alternate round by round; each side's
# median bare start is taken off its median decode, and the ratio ours / libpng of what is left
# is printed per picture (goal: at most 0.80). The two outputs are compared byte for byte first.
#   bash bench/measure_cold_decode.sh [BUILD_DIR] [RUNS]     (default build, 21 runs)
#   HEMORUNE_COLD_OURS=PATH    another hemorune-assets to time as ours (an older build's)
#   HEMORUNE_COLD_LIBPNG=PATH  another png_cold_libpng to time as libpng's side (an older build's)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-21}
ours=${HEMORUNE_COLD_OURS:-$build/tools/hemorune-assets}
libpng=${HEMORUNE_COLD_LIBPNG:-$build/bench/png_cold_libpng}
for program in "$ours" "$libpng" "$build/bench/bench_decoders"; do
    if [ ! -x "$program" ]; then
        echo "measure_cold_decode: $program is missing (build the bench_decoders," \
            "png_cold_libpng and hemorune-assets targets)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_decoders" --write-pictures="$work" >/dev/null

# Wall time of one run in microseconds; the program's own output is thrown away.
time_run() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    local end=$EPOCHREALTIME
    echo $((${end/./} - ${start/./}))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for picture in Photo1024 Sprites1024; do
    file=$work/$picture.png
    "$ours" decode "$file" "$work/ours.rgba" >/dev/null
    "$libpng" "$file" "$work/libpng.rgba" >/dev/null
    if ! cmp -s "$work/ours.rgba" "$work/libpng.rgba"; then
        echo "measure_cold_decode: $picture: the two outputs differ" >&2
        exit 1
    fi
    echo "$picture: $(stat -c %s "$file") bytes, output $(sha256sum <"$work/ours.rgba" | cut -c1-16) on both sides"
    : >"$work/t_ours" >"$work/t_libpng" >"$work/t_ours_bare" >"$work/t_libpng_bare"
    # One unrecorded round first, so both sides start with the files and libraries cached.
    for round in $(seq 0 "$runs"); do
        a=$(time_run "$ours" decode "$file" "$work/ours.rgba")
        b=$(time_run "$libpng" "$file" "$work/libpng.rgba")
        c=$(time_run "$ours" decode)
        d=$(time_run "$libpng")
        if [ "$round" -gt 0 ]; then
            echo "$a" >>"$work/t_ours"
            echo "$b" >>"$work/t_libpng"
            echo "$c" >>"$work/t_ours_bare"
            echo "$d" >>"$work/t_libpng_bare"
        fi
    done
    o=$(median <"$work/t_ours")
    l=$(median <"$work/t_libpng")
    ob=$(median <"$work/t_ours_bare")
    lb=$(median <"$work/t_libpng_bare")
    awk -v o="$o" -v l="$l" -v ob="$ob" -v lb="$lb" -v n="$runs" 'BEGIN {
        printf "  medians of %d runs, ms: ours %.1f (bare start %.1f), libpng %.1f (bare start %.1f)\n",
            n, o / 1000, ob / 1000, l / 1000, lb / 1000
        printf "  decode without the bare start: ours %.1f ms, libpng %.1f ms, ratio ours/libpng %.2f\n",
            (o - ob) / 1000, (l - lb) / 1000, (o - ob) / (l - lb)
    }'
done
