#!/usr/bin/env bash
# The page's copy of the assets: everything as it is, but the clips re-encoded at 22.05 kHz and
# Vorbis's lowest quality (about 20 kbit/s for these mono clips, 40% of the size): speech carries
# little above 8 kHz, a phone's speaker plays little above 11 kHz, and the download counts more
# on a phone. Usage: web/stage_assets.sh ASSETS DEST
set -euo pipefail
src=$1 dest=$2
rm -rf "$dest.tmp"
cp -r "$src" "$dest.tmp"
find "$dest.tmp" -name '*.ogg' -print0 | while IFS= read -r -d '' f; do
    oggdec -Q -o - "$f" | oggenc -Q -q -1 --resample 22050 --serial 1 -o "$f.small" - && mv "$f.small" "$f"
done
rm -rf "$dest"
mv "$dest.tmp" "$dest"
