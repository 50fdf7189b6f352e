#!/bin/sh
# Makes the README's pictures from a real autoplay run from the start-up screen through levels 1 to
# LEVEL (a level opens once the one before it is done): docs/pictures/map_level3.svg (the last
# level from above with the bus's driven track) and docs/pictures/timeline_level3.svg (the run, a
# level per row). The run is recorded and replayed first, so the pictures show a run that repeats.
#
#   scripts/make_pictures.sh [BUSGAME_EXE] [LEVEL]     (defaults: build/app/busgame, 3)
set -eu
cd "$(dirname "$0")/.."
exe=${1:-build/app/busgame}
level=${2:-3}
[ -x "$exe" ] || { echo "make_pictures: no busgame at $exe (build it first)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

echo "make_pictures: autoplay levels 1-$level"
"$exe" --no-ads --data-dir "$tmp/data" autoplay --levels "1-$level" --trace "$tmp/run.jsonl" --record "$tmp/run.rec"
echo "make_pictures: replaying the recording"
"$exe" replay "$tmp/run.rec"
mkdir -p docs/pictures
"$exe" map --level "$level" --trace "$tmp/run.jsonl" -o "docs/pictures/map_level$level.svg"
"$exe" timeline "$tmp/run.jsonl" -o "docs/pictures/timeline_level$level.svg"
echo "make_pictures: docs/pictures/map_level$level.svg and docs/pictures/timeline_level$level.svg"
