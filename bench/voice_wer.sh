#!/usr/bin/env bash
# How well a speech recogniser hears our spoken clips: pocketsphinx (US English model) decodes
# every clip of the voice table in scripts/make_clips.sh, and the words it heard are compared with
# the words of the row. Prints each clip's word error rate and the total over all their words.
#
# Usage: bench/voice_wer.sh [clip-dir]     (default: assets/audio of this checkout)
#        bench/voice_wer.sh --help
# Exit 0 when the total is at most WER_GOAL percent (default 12), 1 above it, 2 on bad input.
# Needs pocketsphinx, pocketsphinx-en-us and sox (Debian packages; installed here as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
dir=${1:-$here/assets/audio}
goal=${WER_GOAL:-12}
[ -d "$dir" ] || { echo "voice_wer: no folder $dir" >&2; exit 2; }

if ! command -v pocketsphinx_continuous >/dev/null || ! command -v sox >/dev/null ||
    [ ! -d /usr/share/pocketsphinx/model/en-us ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "voice_wer: needs pocketsphinx, pocketsphinx-en-us, sox (Debian packages); installing them needs root" >&2
        exit 2
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pocketsphinx pocketsphinx-en-us sox libsox-fmt-all
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The voice table: the rows between "voices=" and its EOF; name first, words last.
awk '/^voices=\$\(/ { on = 1; next } on && /^EOF$/ { exit } on && /\|/ { print }' \
    "$here/scripts/make_clips.sh" >"$tmp/table"
[ -s "$tmp/table" ] || { echo "voice_wer: no voice table in scripts/make_clips.sh" >&2; exit 2; }

: >"$tmp/pairs"
while IFS='|' read -r name rest; do
    words=${rest##*|}
    clip="$dir/$name.ogg"
    [ -f "$clip" ] || { echo "voice_wer: no clip $clip" >&2; exit 2; }
    # The recogniser's own format: 16 kHz, mono, 16 bit.
    sox -V1 "$clip" -r 16000 -c 1 -b 16 "$tmp/$name.wav"
    heard=$(pocketsphinx_continuous -infile "$tmp/$name.wav" -logfn /dev/null 2>/dev/null | tr '\n' ' ')
    printf '%s\t%s\t%s\n' "$name" "$words" "$heard" >>"$tmp/pairs"
done <"$tmp/table"

python3 - "$tmp/pairs" "$goal" <<'EOF'
import re, sys

NUM = {"0": "zero", "1": "one", "2": "two", "3": "three", "4": "four", "5": "five", "6": "six",
       "7": "seven", "8": "eight", "9": "nine", "10": "ten"}

def words(text):
    text = text.lower().replace("’", "'")
    out = []
    for w in re.findall(r"[a-z0-9']+", text):
        w = w.strip("'")
        if w:
            out.append(NUM.get(w, w))
    return out

def distance(ref, hyp):
    d = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, d[0] = d[0], i
        for j, h in enumerate(hyp, 1):
            prev, d[j] = d[j], min(d[j] + 1, d[j - 1] + 1, prev + (r != h))
    return d[len(hyp)]

errors = total = 0
for line in open(sys.argv[1], encoding="utf-8"):
    name, said, heard = line.rstrip("\n").split("\t")
    ref, hyp = words(said), words(heard)
    e = distance(ref, hyp)
    errors += e
    total += len(ref)
    print(f"  {name:26s} {100 * e / max(1, len(ref)):5.1f}%  {e:2d}/{len(ref):2d}  heard: {' '.join(hyp)}")
rate = 100 * errors / max(1, total)
goal = float(sys.argv[2])
print(f"voice_wer: {rate:.1f}% of {total} words wrong ({errors} errors), goal at most {goal:g}%")
sys.exit(0 if rate <= goal else 1)
EOF
