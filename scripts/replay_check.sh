#!/usr/bin/env bash
# Records runs and replays them headless, expecting the same trace digest: autoplay runs of
# levels 1-3 (RUNS of them, 3 by default) and, where Xvfb is installed, a run in the window with
# keys pressed and buttons tapped (the smoke test's script). Also shows each recording in the
# window under Xvfb once (replay --window).
# Usage: scripts/replay_check.sh [build-dir] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
exe=$build/app/busgame
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for i in $(seq 1 "$runs"); do
    echo "replay_check: autoplay run $i"
    "$exe" --no-ads --data-dir "$out/data$i" autoplay --levels 1-3 --record "$out/auto$i.rec" >/dev/null
    "$exe" replay "$out/auto$i.rec"
done

if command -v xvfb-run >/dev/null; then
    echo "replay_check: a run in the window under Xvfb"
    grep -v screenshot "$here/tests/window/smoke.script" >"$out/play.script"
    (cd "$out" && LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 180 xvfb-run -a -s "-screen 0 1280x720x24" \
        "$exe" --data-dir "$out/windata" play --no-vsync --audio-driver dummy --script "$out/play.script" \
        --record "$out/play.rec" >/dev/null)
    grep -q '"key"' "$out/play.rec" || { echo "replay_check: FAIL: the window run recorded no keys" >&2; exit 1; }
    "$exe" replay "$out/play.rec"
    LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 180 xvfb-run -a -s "-screen 0 1280x720x24" \
        "$exe" replay --window "$out/play.rec" 2>/dev/null
else
    echo "replay_check: no xvfb-run: the window run is left out"
fi
echo "replay_check: ok"
