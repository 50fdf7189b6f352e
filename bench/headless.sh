#!/usr/bin/env bash
# What a headless command costs before it does anything: the resident memory of an idle
# `busgame drive` and the wall time of `busgame --help`, the median of RUNS runs.
# Goals: at most 8 MiB idle, at most 3 ms to print the help.
# Usage: bench/headless.sh [build-dir] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-21}
busgame=$build/app/busgame
[ -x "$busgame" ] || { echo "bench: no $busgame; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The driver waits on its standard input: its memory once it has answered one line.
mkfifo "$work/in"
"$busgame" --data-dir "$work/data" drive < "$work/in" > "$work/out" &
pid=$!
exec 3> "$work/in"
echo '{"cmd":"help"}' >&3
for _ in $(seq 100); do [ -s "$work/out" ] && break; sleep 0.05; done
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
exec 3>&-
wait "$pid" || true

for i in $(seq "$runs"); do
    start=$(date +%s%N)
    "$busgame" --help > /dev/null
    echo $(( ($(date +%s%N) - start) / 1000 ))
done | sort -n > "$work/times"
median=$(sed -n "$(( (runs + 1) / 2 ))p" "$work/times")
awk -v r="$rss" -v m="$median" 'BEGIN { printf "headless: idle drive %.1f MiB resident, --help %.2f ms (median)\n", r / 1024, m / 1000 }'
