#!/usr/bin/env bash
# The golden replay, recorded from a real game, must verify exact with the line recorded with it:
# a change to a rule of play that does not raise the rules version shows here.
#   tests/replays/verify_golden.sh HEMORUNE_REPLAY
set -u
here=$(cd "$(dirname "$0")" && pwd)
line=$("$1" verify "$here/golden.hemorune-replay")
status=$?
expected="$here/golden.hemorune-replay: $(cat "$here/golden.expected")"
if [ "$status" != 0 ] || [ "$line" != "$expected" ]; then
    echo "FAIL: the golden replay gives '$line' (status $status), not '$expected'" >&2
    exit 1
fi
echo "ok: $line"
