#!/usr/bin/env bash
# The game for the browser: WebAssembly and WebGL2 through Debian's emscripten.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    cat <<EOF
Usage: scripts/web.sh [--serve] [--host ADDR] [--port N] [--test] [--jobs N] [--build-dir DIR]

Builds the game for the browser into build-web/ and writes the site to build-web/site/
(index.html, busgame.js, busgame.wasm, busgame.data); also build-web/busgame_node.js, the
headless game under node. On Debian 12, as root, it first installs what it needs (emscripten,
chromium, npm) and builds the libraries from Debian's source packages once into a cache
outside the clone (\$BUSGAME_WEB_CACHE, default ~/.cache/busgame-web), reused while their
versions stay the same.

  --serve      serve the site afterwards and print its address (Ctrl-C stops it)
  --host ADDR  the address to serve on (default 127.0.0.1; 0.0.0.0 for a phone on your network)
  --port N     the port (default: a free one)
  --test       run the web tests: all ten levels under node against the native build's trace,
               and the page in headless Chromium played with taps (web/test/)
  --jobs N     parallel compile jobs (default: \$CMAKE_BUILD_PARALLEL_LEVEL, else the cores)
  --build-dir DIR  build there instead of build-web/
  --help       this text

BUSGAME_WEB_BUILD_TYPE sets CMake's build type (default Release; MinSizeRel is smaller, slower).
EOF
}

serve=0 test=0 host=127.0.0.1 port=0 build=$here/build-web
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
while [ $# -gt 0 ]; do
    case $1 in
    --serve) serve=1 ;;
    --test) test=1 ;;
    --host) host=${2:?--host needs an address}; shift ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --build-dir) build=${2:?--build-dir needs a folder}; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "web: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

packages=(emscripten chromium dpkg-dev cmake ninja-build pkg-config python3 tcl
          nlohmann-json3-dev libcli11-dev libstb-dev fonts-dejavu-core python3-fonttools vorbis-tools)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
cache=${BUSGAME_WEB_CACHE:-$HOME/.cache/busgame-web}
mkdir -p "$cache"
. "$here/scripts/web_libs.sh"
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "web: these Debian packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    echo "web: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
web_add_deb_src
web_em_config
web_build_libs

mkdir -p "$build"
build=$(cd "$build" && pwd)
# CMake keeps what pkg-config found: a new prefix needs a fresh configure.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "BUSGAME_WEB_LIBS:PATH=$prefix\$" "$build/CMakeCache.txt"; then
    rm -f "$build/CMakeCache.txt"
fi
echo "web: configuring $build"
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= \
    emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUSGAME_WEB_BUILD_TYPE:-Release} -DBUSGAME_WERROR=ON \
    -DBUSGAME_TESTS=OFF -DBUSGAME_BENCH=OFF -DBUSGAME_IMGUI_BACKENDS="$prefix/share/imgui/backends" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -Dnlohmann_json_DIR="$prefix/lib/cmake/nlohmann_json" \
    -DCLI11_DIR="$prefix/lib/cmake/CLI11" -DBUSGAME_WEB_LIBS:PATH="$prefix" >"$build/configure.log" 2>&1 ||
    { tail -40 "$build/configure.log" >&2; exit 1; }
echo "web: building"
cmake --build "$build" -j "$jobs"
site=$build/site
echo "web: site in $site:"
(cd "$site" && for f in index.html busgame.js busgame.wasm busgame.data; do
    printf '  %-14s %8d bytes, %8d gzipped\n' "$f" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done)

if [ $test = 1 ]; then
    bash "$here/web/test/run.sh" "$build"
fi

if [ $serve = 1 ]; then
    exec python3 "$here/web/serve.py" --host "$host" --port "$port" "$site"
fi
