#!/usr/bin/env bash
# Frame times of the windowed game at 1280x720 under Xvfb with Mesa's software renderer
# (llvmpipe, two threads), in the hub's and level 1's busiest views. Prints one line per view:
# median and 95th-percentile frame time, frame rate, peak resident memory.
# Usage: bench/frame_stats.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export LP_NUM_THREADS=2
for view in hub level1_opening level1_drive; do
    printf '%-16s ' "$view"
    timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/busgame" --data-dir "$data/$view" \
        play --window 1280x720 --no-vsync --audio-driver dummy --script "$here/bench/window/$view.script" 2>/dev/null | tail -1
done
