#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize, in an AddressSanitizer + UBSan build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
    build=$here/build-asan
    "$here/scripts/setup.sh" "$build" -DBUSGAME_SANITIZE=ON -DBUSGAME_BENCH=OFF
else
    build=$here/build
    "$here/scripts/setup.sh" "$build"
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
