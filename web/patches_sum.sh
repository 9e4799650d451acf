#!/usr/bin/env bash
# The checksum of the patches fetch_sources.sh applies, which tells a fetch made before a change.
cat "$(dirname "$0")"/patches/*.patch 2>/dev/null | sha256sum | cut -d' ' -f1
