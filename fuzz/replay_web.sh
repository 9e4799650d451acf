#!/usr/bin/env bash
# Replays the kept fuzz corpora, and the PngSuite through the png target, in the browser build's
# WebAssembly (a 32-bit size_t) under node, then decodes a picture of just over 4.16 MB of image
# data made at run time. Any crash, failed check or refused picture fails the script.
#   fuzz/replay_web.sh BUILD_DIR     (the web preset's build directory, build-web/game)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/replay_web.sh BUILD_DIR}

suite=${HEMORUNE_PNGSUITE:-}
if [ -z "$suite" ]; then
    if [ -d "$here/../shared/pngsuite" ]; then
        suite="$here/../shared/pngsuite"
    else
        suite=/work/shared/pngsuite
    fi
fi

started=$(date +%s)
for target in inflate inflate_diff; do
    node "$build/fuzz/replay_$target.js" "$here/fuzz/corpus/inflate"
done
node "$build/fuzz/replay_png.js" "$here/fuzz/corpus/png" "$suite"
node "$build/fuzz/check_large_picture.js"
echo "web replay took $(($(date +%s) - started)) s"
