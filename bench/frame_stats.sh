#!/usr/bin/env bash
# Frame times of the windowed game at 1280x720 under Xvfb with Mesa's software renderer
# (llvmpipe, two threads), in the hub's and level 1's views (standing at the start by day and by
# night, driving), with the 3D view at full size and, driving, at 3/4 (--render-scale). One line
# per run: median and 95th-percentile frame time, frame rate, CPU time per frame (all threads:
# steadier than wall time under load), peak memory. RUNS (default 3) runs per view; VIEWS picks
# the views (bench/window/NAME.script), ARGS adds play options (ARGS=--smooth-edges); the load
# average is printed.
# Usage: bench/frame_stats.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${RUNS:-3}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export LP_NUM_THREADS=2
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for view in ${VIEWS:-hub level1_day level1_night level1_drive}; do
    for scale in 1 0.75; do
        [ "$view" != level1_drive ] && [ "$scale" != 1 ] && continue
        for run in $(seq "$runs"); do
            printf '%-15s scale %-4s ' "$view" "$scale"
            timeout 300 xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/busgame" \
                --data-dir "$data/$view-$scale-$run" play --window 1280x720 --no-vsync --audio-driver dummy \
                --render-scale "$scale" ${ARGS:-} --script "$here/bench/window/$view.script" 2>/dev/null |
                tail -1 | sed 's/  (.*//'
        done
    done
done
