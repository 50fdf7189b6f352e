#!/usr/bin/env bash
# Listens to level 1 as a player hears it: plays the game under Xvfb with SDL's disk audio driver
# (everything the game mixes goes to a file) while bench/window/level1_sound.script drives
# (menus, the opening up to the door scene, skipped, the engine key, idling, full throttle,
# braking), then measures the recording with sox:
#   - the engine is heard from the key on: the low band (under 200 Hz) is louder idling than
#     standing with the engine off;
#   - it follows the throttle and the speed: louder and higher in pitch at full throttle;
#   - nothing clips: no sample reaches full scale anywhere in the recording, the door scene's
#     hiss, clunk and voice together included.
# Prints the figures per second and per phase; exit 0 when every check holds, 1 otherwise.
#
# Usage: bench/sound_check.sh [build-dir]      (default: build)
#        SOUND_KEEP=DIR bench/sound_check.sh   also keeps the recording (out.raw, s16 stereo 44.1 kHz)
# Needs xvfb-run and sox (Debian: xvfb, sox).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
build=$(cd "${1:-$here/build}" && pwd)
exe=$build/app/busgame
[ -x "$exe" ] || { echo "sound_check: no $exe (build first)" >&2; exit 2; }
for t in xvfb-run sox; do
    command -v $t >/dev/null || { echo "sound_check: needs $t (Debian: xvfb, sox)" >&2; exit 2; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
raw=$out/out.raw

echo "sound_check: playing level 1 under Xvfb into $raw (about 55 s)"
(cd "$out" && SDL_DISKAUDIOFILE=$raw LP_NUM_THREADS=${LP_NUM_THREADS:-2} timeout 180 \
    xvfb-run -a -s "-screen 0 1280x720x24" "$exe" --data-dir "$out/data" play --no-vsync \
    --audio-driver disk --script "$here/bench/window/level1_sound.script" 2>&1 | grep -v "disk i/o\|Writing to file" || true)
[ -s "$raw" ] || { echo "sound_check: FAIL: nothing was recorded" >&2; exit 1; }
[ -n "${SOUND_KEEP:-}" ] && mkdir -p "$SOUND_KEEP" && cp "$raw" "$SOUND_KEEP/"

in=(-t raw -r 44100 -e signed -b 16 -c 2 "$raw")
# stat of a stretch (seconds from the start): "RMS rough-frequency" of the whole band and of the
# engine's band. The recording starts with the game, as the script's times do.
measure() { # measure START LENGTH
    local all low
    all=$(sox "${in[@]}" -n trim "$1" "$2" remix - stat 2>&1 | awk '/RMS +amplitude/ {r=$NF} /Rough/ {f=$NF} END {print r, f}')
    low=$(sox "${in[@]}" -n trim "$1" "$2" remix - lowpass 200 stat 2>&1 | awk '/RMS +amplitude/ {r=$NF} /Rough/ {f=$NF} END {print r, f}')
    echo "$all $low"
}
seconds=$(sox "${in[@]}" -n stat 2>&1 | awk '/Length/ {print int($NF)}')
echo "second   rms    freq   low-rms  low-freq"
for ((t = 6; t + 1 <= seconds; t++)); do
    printf '%5d  %s\n' "$t" "$(measure "$t" 1 | awk '{printf "%6.3f %6d   %6.3f %6d", $1, $2, $3, $4}')"
done

# Engine off: after the skip, before the second bus's door; idling: after the starter.
read -r _ _ off_rms off_f <<<"$(measure 23.5 3)"
read -r _ _ idle_rms idle_f <<<"$(measure 32.5 3)"
read -r _ _ full_rms full_f <<<"$(measure 41 4.5)"
peak=$(sox "${in[@]}" -n stats 2>&1 | awk '/Pk lev dB/ {print $4}')
max=$(sox "${in[@]}" -n stat 2>&1 | awk '/Maximum amplitude/ {m=$NF} /Minimum amplitude/ {n=-$NF} END {print (m > n ? m : n)}')
printf 'sound_check: engine band (under 200 Hz): engine off %.3f, idling %.3f (%d Hz), full throttle %.3f (%d Hz)\n' \
    "$off_rms" "$idle_rms" "$idle_f" "$full_rms" "$full_f"
printf 'sound_check: peak %s dBFS (largest sample %.4f of full scale)\n' "$peak" "$max"

fail=0
check() { # check WHAT AWK-CONDITION
    if awk "BEGIN { exit !($2) }"; then echo "  ok    $1"; else echo "  FAIL  $1"; fail=1; fi
}
check "the engine is heard from its key (idling louder than off by a quarter)" "$idle_rms > 1.25 * $off_rms"
check "full throttle is louder than idling by a third" "$full_rms > 1.33 * $idle_rms"
check "full throttle is higher in pitch than idling by half" "$full_f > 1.5 * $idle_f"
check "no sample reaches full scale" "$max < 0.999"
[ $fail = 0 ] && echo "sound_check: ok" || echo "sound_check: FAIL"
exit $fail
