#!/usr/bin/env bash
# Installs what the game needs on Debian 12 (idempotent), then configures and builds.
# Usage: scripts/setup.sh [--fuzz] [build-dir] [extra cmake args...]
# --fuzz also installs clang and libFuzzer and builds with clang (scripts/fuzz.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
fuzz=0
if [ "${1:-}" = "--fuzz" ]; then
    fuzz=1
    shift
fi
build=${1:-$here/build}
shift || true

packages=(cmake g++ pkg-config ninja-build python3
          libbullet-dev nlohmann-json3-dev libcli11-dev libsqlite3-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev fonts-dejavu-core
          xvfb xauth libgl1-mesa-dri libegl1 libgles-dev
          python3-jsonschema)
# scripts/make_clips.sh installs its own tools (festival, its HTS voice, sox, vorbis-tools) when it runs.
if [ $fuzz = 1 ]; then
    packages+=(clang libclang-rt-14-dev)
    export CXX=clang++
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these Debian packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Warnings are errors in our own builds; later arguments (a build type, say) override these.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_WERROR=ON "$@"
cmake --build "$build"
