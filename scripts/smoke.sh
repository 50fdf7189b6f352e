#!/usr/bin/env bash
# Plays the game under Xvfb with Mesa's software renderer as a person would (scripted keys and
# clicks through the window's own event path): the start-up screen, the hub, a level button,
# the engine start, a few seconds of driving. Then checks the screenshots. Also checks that
# without a display the game says so in one line and exits non-zero.
# Usage: scripts/smoke.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
exe=$build/app/busgame
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "smoke: no display"
if DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11 "$exe" play >"$out/nodisplay.out" 2>&1; then
    echo "smoke: FAIL: started without a display" >&2
    exit 1
fi
cat "$out/nodisplay.out"
[ "$(wc -l <"$out/nodisplay.out")" -eq 1 ] || { echo "smoke: FAIL: expected one line" >&2; exit 1; }

echo "smoke: playing under Xvfb"
cd "$out"
LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 180 xvfb-run -a -s "-screen 0 1280x720x24" \
    "$exe" --data-dir "$out/data" play --no-vsync --audio-driver dummy --script "$here/tests/window/smoke.script" --frame-stats
python3 "$here/tests/window/check_screens.py" hub.png drive_start.png drive_later.png
echo "smoke: files that cannot be written fail the run"
printf '0.5 screenshot /dev/full\n1.5 quit\n' >"$out/full.script"
if LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 120 xvfb-run -a -s "-screen 0 1280x720x24" "$exe" \
    --data-dir "$out/data" play --no-vsync --audio-driver dummy --script "$out/full.script" \
    --record /dev/full >"$out/full.out" 2>&1; then
    echo "smoke: FAIL: a screenshot and a recording to /dev/full passed" >&2
    exit 1
fi
grep -q "cannot write /dev/full" "$out/full.out" && grep -q -- "--record /dev/full" "$out/full.out" ||
    { cat "$out/full.out"; echo "smoke: FAIL: expected both failures named" >&2; exit 1; }
if [ -n "${SMOKE_KEEP:-}" ]; then
    mkdir -p "$SMOKE_KEEP" && cp ./*.png ./*.json "$SMOKE_KEEP"/
fi
echo "smoke: ok"
