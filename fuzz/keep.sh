#!/usr/bin/env bash
# Merges what fuzz/run.sh found in BUILD_DIR/corpus into the kept corpus, minimised: libFuzzer's
# merge keeps, from the kept files and the new ones together, only those that add coverage, the
# smallest first. The two inflate targets share one corpus, so it is merged with both. Files with
# a name of their own (not a content hash, such as a fixed crash or stall) are always kept.
#   fuzz/keep.sh BUILD_DIR           (after fuzz/run.sh BUILD_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/keep.sh BUILD_DIR}
kept="$here/fuzz/corpus"

merge() {
    local name=$1
    shift
    local fresh
    fresh=$(mktemp -d)
    # Named files first, so that they are in the new corpus whatever the merge picks.
    find "$kept/$name" -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' \
        -exec cp {} "$fresh/" \;
    for fuzzer in "$@"; do
        "$build/$fuzzer" -merge=1 -timeout=20 -rss_limit_mb=2048 "$fresh" "$kept/$name" \
            "$build/corpus/$name"* 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
    done
    local before after
    before=$(find "$kept/$name" -type f | wc -l)
    rm -rf "${kept:?}/$name"
    mv "$fresh" "$kept/$name"
    chmod 755 "$kept/$name"
    after=$(find "$kept/$name" -type f | wc -l)
    echo "keep: $name corpus $before -> $after files, $(du -sk "$kept/$name" | cut -f1) KiB"
}

# Only the targets built in BUILD_DIR: a corpus merged with no fuzzer would keep only its named
# files.
mkdir -p "$kept/inflate" "$kept/png"
if [ -x "$build/inflate_fuzzer" ] && [ -x "$build/inflate_diff_fuzzer" ]; then
    merge inflate inflate_fuzzer inflate_diff_fuzzer
fi
if [ -x "$build/png_fuzzer" ]; then
    merge png png_fuzzer
fi
# The replay target, when fuzz/run.sh BUILD_DIR --replay has run.
if [ -x "$build/replay/fuzz/replay_fuzzer" ]; then
    mkdir -p "$kept/replay"
    merge replay replay/fuzz/replay_fuzzer
fi
# The score server's request handler, when fuzz/run.sh has run it.
if [ -x "$build/replay/fuzz/scores_request_fuzzer" ]; then
    mkdir -p "$kept/scores_request"
    merge scores_request replay/fuzz/scores_request_fuzzer
fi
