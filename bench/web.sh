#!/usr/bin/env bash
# The web build's size and speed, against the goals: the download (wasm, js and data, gzipped) at
# most 2.5 MB; the game ready within 1 s of the page load on 127.0.0.1; level 1's median frame time
# in headless Chromium (SwiftShader) at most 2x the native build's under llvmpipe in the same run;
# the headless autoplay under node at most 3x the native time.
# Usage: bench/web.sh [build-web] [native build dir]   (after scripts/web.sh; RUNS=3)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
web=$(cd "${1:-$here/build-web}" && pwd)
native=${2:-}
if [ -z "$native" ]; then
    native=$here/build
    [ -x "$here/build-release/app/busgame" ] && native=$here/build-release
fi
out=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

total=0
for f in busgame.wasm busgame.js busgame.data index.html; do
    n=$(gzip -9c "$web/site/$f" | wc -c)
    total=$((total + n))
    printf '%-14s %9d bytes  %9d gzipped\n' "$f" "$(stat -c %s "$web/site/$f")" "$n"
done
python3 -c "import sys; t = int(sys.argv[1]); print(f'download: {t / 1e6:.2f} MB gzipped (goal 2.5 MB)')" "$total"

timed() { # prints the seconds a command took; a command that fails stops the benchmark
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null || { echo "bench: $* failed" >&2; exit 1; }
    t1=$(date +%s.%N)
    python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$t0" "$t1"
}
a=$(timed "$native/app/busgame" --data-dir "$out/n" autoplay)
b=$(timed node --no-experimental-fetch "$web/app/busgame_node.js" --data-dir "$out/w" autoplay)
python3 -c "import sys; a, b = map(float, sys.argv[1:]); print(f'autoplay, all ten levels: native {a:.2f} s, node {b:.2f} s: {b / a:.1f}x (goal 3x)')" "$a" "$b"

line=$(LP_NUM_THREADS=2 timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" "$native/app/busgame" \
    --data-dir "$out/f" play --window 1280x720 --no-vsync --audio-driver dummy \
    --script "$here/bench/window/level1_drive.script" 2>/dev/null | tail -1 | sed 's/  (.*//')
echo "native under llvmpipe, level 1 driving: $line"
native_ms=$(echo "$line" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')

python3 "$here/web/serve.py" --port 0 "$web/site" >"$out/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do
    grep -q "^serving on" "$out/serve.log" && break
    sleep 0.1
done
url=$(sed -n 's/^serving on \(http[^ ]*\).*/\1/p' "$out/serve.log" | head -1)
NATIVE_MS=$native_ms NODE_PATH=$("$here/web/test/modules.sh") node "$here/bench/web_page.js" "$url"
