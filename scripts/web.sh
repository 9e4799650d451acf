#!/usr/bin/env bash
# Builds the browser version into build-web/site/ and serves it on http://127.0.0.1:8000/ (another
# port with PORT=); Ctrl+C stops the server. --no-serve only builds. Installs what is missing
# first: the desktop build's packages (its asset tool writes the site's data), Debian's emscripten
# and chromium, the browser tests' npm packages; and fetches the Debian sources of SDL2 and
# FreeType, which the build compiles for the browser.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
serve=1
for argument in "$@"; do
    case $argument in
    --no-serve) serve=0 ;;
    *)
        echo "usage: bash scripts/web.sh [--no-serve]" >&2
        exit 2
        ;;
    esac
done

bash "$here/scripts/setup.sh"
missing=()
for package in emscripten chromium; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ ! -d "$here/tests/web/node_modules" ]; then
    (cd "$here/tests/web" && npm ci --no-audit --no-fund)
fi

# Emscripten's tools are run by the machine's node, which finds Debian's JavaScript modules only
# when told where they are.
export NODE_PATH=/usr/share/nodejs

# The asset tool of the desktop build writes the site's data.
if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$here/build" -j"$(nproc)" --target hemorune-assets

# Fetched once and kept; again when the patches for them change.
sources=$here/build-web/sources
if ! ls -d "$sources"/libsdl2-*/ "$sources"/freetype-*/ >/dev/null 2>&1 ||
    [ "$(bash "$here/web/patches_sum.sh")" != "$(cat "$sources/patches.sum" 2>/dev/null)" ]; then
    bash "$here/web/fetch_sources.sh" "$sources"
fi

werror=()
[ "${HEMORUNE_WERROR:-}" = "ON" ] && werror=(-DHEMORUNE_WERROR=ON)
(cd "$here" && cmake --preset web "${werror[@]}" >/dev/null && cmake --build --preset web -j"$(nproc)")
echo "The site is in $here/build-web/site"

if [ "$serve" = 1 ]; then
    exec node "$here/web/serve.js" "$here/build-web/site" "${PORT:-8000}"
fi
