#!/usr/bin/env bash
# How fast and how small busgame autoplay plays the whole game: every level headless from the
# start-up screen on a fresh data folder, a few runs in a row. Prints each run's summary line
# (game seconds per wall second, peak resident memory) and the CPU time it took, then the best
# run. Goals: at least 4000x real time on one core, at most 40 MB.
# Usage: bench/autoplay.sh [build-dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-3}
busgame=$build/app/busgame
[ -x "$busgame" ] || { echo "bench: no $busgame; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best=0
for i in $(seq "$runs"); do
    TIMEFORMAT="%U %S"
    { time "$busgame" autoplay --data-dir "$work/data$i" > "$work/out$i" 2>&1; } 2> "$work/time$i" || true
    line=$(tail -n 1 "$work/out$i")
    read -r user sys < "$work/time$i"
    game=$(sed -n 's/.*completed, \([0-9.]*\) s game time.*/\1/p' <<< "$line")
    ratio=$(sed -n 's/.*(\([0-9]*\)x real time).*/\1/p' <<< "$line")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    per_cpu=$(awk -v g="${game:-0}" -v c="$cpu" 'BEGIN { printf "%.0f", (c > 0 ? g / c : 0) }')
    echo "run $i: $line; cpu ${cpu} s (${per_cpu}x per cpu second)"
    [ "${ratio:-0}" -gt "$best" ] && best=$ratio
done
echo "best: ${best}x real time"
