#!/usr/bin/env bash
# The web build's tests (scripts/web.sh --test runs them):
# 1. the headless build under node plays all ten levels; its trace must be the native build's,
#    byte for byte;
# 2. the page in headless Chromium, played with taps only (web/test/page_test.js), and its
#    screenshots checked as the desktop smoke test checks its own.
# Usage: web/test/run.sh [build-web] [native busgame]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build-web}" && pwd)
native=${2:-}
if [ -z "$native" ]; then
    for b in "$here/build-release" "$here/build"; do
        [ -x "$b/app/busgame" ] && { native=$b/app/busgame; break; }
    done
fi
[ -x "$native" ] || { echo "web test: no native busgame to compare with (build it, or pass its path)" >&2; exit 1; }
out=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$out"
}
trap cleanup EXIT

echo "web test: all ten levels under node against $native"
t0=$(date +%s.%N)
"$native" --data-dir "$out/native-data" autoplay --trace "$out/native.trace" | tail -1
t1=$(date +%s.%N)
node --no-experimental-fetch "$build/app/busgame_node.js" --data-dir "$out/node-data" autoplay \
    --trace "$out/node.trace" | tail -1
t2=$(date +%s.%N)
native_digest=$(sha256sum <"$out/native.trace" | cut -c1-64)
node_digest=$(sha256sum <"$out/node.trace" | cut -c1-64)
echo "web test: native trace $native_digest ($(wc -l <"$out/native.trace") events)"
echo "web test: node trace   $node_digest ($(wc -l <"$out/node.trace") events)"
python3 -c "import sys; a, b, c = map(float, sys.argv[1:]); print(f'web test: autoplay {b - a:.2f} s native, {c - b:.2f} s under node ({(c - b) / (b - a):.1f}x)')" "$t0" "$t1" "$t2"
if [ "$native_digest" != "$node_digest" ]; then
    echo "web test: FAIL: the traces differ; first difference:" >&2
    cmp "$out/native.trace" "$out/node.trace" >&2 || true
    diff <(head -c 200000 "$out/native.trace" | tr ',' '\n') <(head -c 200000 "$out/node.trace" | tr ',' '\n') | head -10 >&2 || true
    exit 1
fi

modules=$("$here/web/test/modules.sh")

python3 "$here/web/serve.py" --port 0 "$build/site" >"$out/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do
    grep -q "^serving on" "$out/serve.log" && break
    sleep 0.1
done
url=$(sed -n 's/^serving on \(http[^ ]*\).*/\1/p' "$out/serve.log" | head -1)
[ -n "$url" ] || { cat "$out/serve.log" >&2; exit 1; }
echo "web test: the page at $url in headless Chromium"
mkdir -p "$out/shots"
NODE_PATH=$modules timeout 600 node "$here/web/test/page_test.js" "$url" "$out/shots"
python3 "$here/tests/window/check_screens.py" "$out/shots/hub.png" "$out/shots/drive_start.png" \
    "$out/shots/drive_later.png"
if [ -n "${WEB_TEST_KEEP:-}" ]; then
    mkdir -p "$WEB_TEST_KEEP" && cp "$out"/shots/* "$WEB_TEST_KEEP"/
fi
echo "web test: ok"
