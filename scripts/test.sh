#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize, in an AddressSanitizer + UBSan build.
# Also builds the game once in Release (the build type users pick), so that a warning only
# the optimiser raises cannot slip in.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
    build=$here/build-asan
    "$here/scripts/setup.sh" "$build" -DBUSGAME_SANITIZE=ON -DBUSGAME_BENCH=OFF
else
    build=$here/build
    "$here/scripts/setup.sh" "$build"
    echo "test: Release build without tests and benchmarks"
    "$here/scripts/setup.sh" "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DBUSGAME_TESTS=OFF \
        -DBUSGAME_BENCH=OFF >/dev/null
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The windowed game under Xvfb (the normal build only: Mesa is not built for the sanitizers).
if [ "${1:-}" != "--sanitize" ] && [ -x "$build/app/busgame" ]; then
    "$here/scripts/smoke.sh" "$build"
fi
