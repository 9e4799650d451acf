#!/usr/bin/env bash
# fetch_sources.sh DIR: Debian's source packages of SDL2 and FreeType, unpacked into DIR, for the
# browser build, with the patches of web/patches applied (sdl2-*.patch to SDL2), and their list in
# DIR/patches.sum. The machine's apt configuration has no deb-src entries and is never changed: a
# private configuration under DIR/apt takes the archive's addresses from the machine's own
# sources, as deb-src.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"

{
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file"
        echo
    done
} >"$apt_dir/sources.list.d/machine.sources"
{
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n -E 's/^deb(\s)/deb-src\1/p' "$file"
    done
} >"$apt_dir/sources.list.d/machine.list"

options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
if [ "$(id -u)" -eq 0 ]; then
    # apt's download user cannot write here; root downloads itself.
    options+=(-o APT::Sandbox::User=root)
fi
apt-get "${options[@]}" -qq update
rm -rf "$dir"/libsdl2-*/ "$dir"/freetype-*/ "$dir/patches.sum"
(cd "$dir" && apt-get "${options[@]}" -qq source libsdl2 freetype >/dev/null)

patches=$(cd "$(dirname "$0")/patches" && pwd)
for patch in "$patches"/sdl2-*.patch; do
    [ -f "$patch" ] || continue
    (cd "$dir"/libsdl2-*/ && patch -p1 --quiet <"$patch")
done
bash "$(dirname "$0")/patches_sum.sh" >"$dir/patches.sum"
ls -d "$dir"/libsdl2-*/ "$dir"/freetype-*/
