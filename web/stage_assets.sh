#!/usr/bin/env bash
# The page's copy of the assets: everything as it is, but the clips re-encoded at Vorbis's lowest
# quality (about 48 kbit/s for these mono clips, two thirds of the size): the download counts more
# on a phone than the last bit of sound. Usage: web/stage_assets.sh ASSETS DEST
set -euo pipefail
src=$1 dest=$2
rm -rf "$dest.tmp"
cp -r "$src" "$dest.tmp"
find "$dest.tmp" -name '*.ogg' -print0 | while IFS= read -r -d '' f; do
    oggdec -Q -o - "$f" | oggenc -Q -q 0 --serial 1 -o "$f.small" - && mv "$f.small" "$f"
done
rm -rf "$dest"
mv "$dest.tmp" "$dest"
