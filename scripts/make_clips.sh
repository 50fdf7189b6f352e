#!/usr/bin/env bash
# Makes every sound clip of the game under assets/audio/ (Ogg Vorbis, mono, 44.1 kHz): the spoken
# lines with festival's HTS voice, the effects, loops and music synthesised and shaped with sox.
# Run it again and it writes the same bytes: sox runs repeatable (-R, fixed seeds for noise and
# dither), festival's HTS engine has no randomness, and oggenc gets a fixed stream serial.
# bench/voice_wer.sh measures how well a recogniser hears the spoken lines.
#
# Usage: scripts/make_clips.sh [output-dir]     (default: assets/audio of this checkout)
# The tools (festival and its HTS voice, sox, vorbis-tools) are installed here when missing, as
# root on Debian.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
out=${1:-$here/assets/audio}

tools=(festival festvox-us-slt-hts sox libsox-fmt-all vorbis-tools)
if ! command -v text2wave >/dev/null || [ ! -d /usr/share/festival/voices/us/cmu_us_slt_arctic_hts ] || ! command -v sox >/dev/null || ! command -v oggenc >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "make_clips: needs ${tools[*]} (Debian packages); installing them needs root" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tools[@]}"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

RATE=44100
# Arithmetic for durations and frequencies.
calc() { awk "BEGIN { print $1 }"; }
# Every sox call: repeatable, quiet, one sample format throughout.
sx() { sox -R -V1 "$@"; }
# A silent-start synth into a file: syn FILE SOX-SYNTH-AND-EFFECTS...
syn() {
    local f=$1
    shift
    sx -n -r $RATE -c 1 -b 16 "$f" "$@"
}
# Mixes files (equal weights, no clipping: each is scaled by 1/n by sox -m).
mix() {
    local f=$1
    shift
    sx -m "$@" "$f"
}
# Joins files end to end.
cat_() {
    local f=$1
    shift
    sx "$@" "$f"
}
# Peak to PEAK dBFS (default -1: the voices, loudest), then Ogg Vorbis. The loops that sound
# for long sit lower, under the voices. finish NAME WAV [PEAK [QUALITY]]
finish() {
    local name=$1 wav=$2 peak=${3:--1} quality=${4:-2}
    sx "$wav" -r $RATE -c 1 -b 16 "$tmp/$name.final.wav" gain -n "$peak"
    oggenc -Q -q "$quality" -s 20261223 -o "$out/$name.ogg" "$tmp/$name.final.wav"
    printf '  %-26s %6.2f s\n' "$name" "$(soxi -D "$out/$name.ogg")"
}
# A seamless loop of LEN seconds from a longer file: its first X seconds are crossfaded with the
# X seconds after LEN, so the end runs on into the start. loopify IN OUT LEN X
loopify() {
    local in=$1 o=$2 len=$3 x=$4
    sx "$in" "$tmp/lh.wav" trim 0 "$x" fade t "$x" 0 0
    sx "$in" "$tmp/lt.wav" trim "$len" "$x" fade t 0 "$x" "$x"
    sx -m -v 1 "$tmp/lh.wav" -v 1 "$tmp/lt.wav" "$tmp/lx.wav"
    sx "$in" "$tmp/lm.wav" trim "$x" "$(calc "$len - $x")"
    cat_ "$o" "$tmp/lx.wav" "$tmp/lm.wav"
}

echo "make_clips: spoken lines"
# The voice: festival's US English HTS voice. Its speaking rate and pitch are the HTS engine's own
# (-r: 1 normal, above 1 slower; -fm: half-tones up or down), so every line keeps the voice's
# clarity; sox only filters and levels it. Every line is written to be heard once at the wheel:
# short common words, a full stop or comma where the speaker breathes.
# name | speaking rate | half-tones | words
voices=$(
    cat <<'EOF'
voice_stop_here|1.0|0|Slow down now, and stop at the bus stop.
voice_stop_to_listen|1.0|0|Stop here and listen. The other driver wants to talk to you.
voice_stop_for_students|1.0|0|Please stop here for the students. They are crossing the road.
voice_open_the_door|1.0|0|Please open the door, so that the riders can get on.
voice_door_to_get_off|1.0|0|Open the door to let the passengers get off.
voice_other_driver|1.0|-5|Hello there, friend! These people missed my bus. Can you take them into town for me?
door_open|1.0|0|Doors opening. Stand clear of the door.
door_close|1.0|0|Doors closing. Stand clear of the door, please.
indicator_left_on|1.0|0|Left indicator on.
indicator_left_off|1.0|0|Left indicator off.
indicator_right_on|1.0|0|Right indicator on.
indicator_right_off|1.0|0|Right indicator off.
hazards_on|1.0|0|Hazard lights on.
hazards_off|1.0|0|Hazard lights off.
story_level1|1.05|-2|Good morning, driver, and welcome to your first day at work. Watch how the bus stops, opens its door, and lets the riders climb on. Soon it will be your turn to drive.
story_level3|1.05|-2|The Miller family is taking the bus to see Grandpa today. Pick them up on the way, at the two stops along the road.
story_level9|1.05|-2|Three friends are running late. They hurry to catch the bus to the river market. Drive slowly, and keep away from the water.
child_level5|1.0|4|Wait for me! Thank you so much. I nearly missed it!
EOF
)
# say WAV RATE HALFTONES WORDS: one line in the voice, at the 32 kHz the voice makes.
say() {
    printf '%s\n' "$4" >"$tmp/say.txt"
    text2wave -eval "(voice_cmu_us_slt_arctic_hts)" \
        -eval "(set! hts_engine_params (append hts_engine_params (list '(\"-r\" $2) '(\"-fm\" $3))))" \
        "$tmp/say.txt" -o "$1" >/dev/null
}
while IFS='|' read -r name rate tones words; do
    [ -n "$name" ] || continue
    say "$tmp/$name.raw.wav" "$rate" "$tones" "$words"
    sx "$tmp/$name.raw.wav" -r $RATE "$tmp/$name.wav" highpass 90 pad 0.05 0.2
    finish "$name" "$tmp/$name.wav"
done <<<"$voices"

echo "make_clips: effects"

# Bus door: a pneumatic hiss that dies away, then the leaf's clunk against its stop.
syn "$tmp/hiss.wav" synth 1.0 pinknoise highpass 1800 lowpass 7000 fade q 0.03 1.0 0.6 gain -4
syn "$tmp/thud1.wav" synth 0.3 sine 85 fade h 0.002 0.3 0.28 pad 0.82
syn "$tmp/thud2.wav" synth 0.12 brownnoise lowpass 700 fade h 0.001 0.12 0.11 pad 0.82
syn "$tmp/thud3.wav" synth 0.08 square 170 lowpass 900 fade h 0.001 0.08 0.075 pad 0.83
mix "$tmp/door.wav" "$tmp/hiss.wav" "$tmp/thud1.wav" "$tmp/thud2.wav" "$tmp/thud3.wav"
finish door "$tmp/door.wav"

# Horns: two reed tones a third apart, the second horn lower and in two short blasts.
horn() { # horn FILE LOW HIGH LENGTH
    syn "$tmp/h1.wav" synth "$4" sawtooth "$2"
    syn "$tmp/h2.wav" synth "$4" sawtooth "$3"
    syn "$tmp/h3.wav" synth "$4" square "$(calc "$2 * 2")" gain -8
    mix "$tmp/hm.wav" "$tmp/h1.wav" "$tmp/h2.wav" "$tmp/h3.wav"
    sx "$tmp/hm.wav" "$1" lowpass 2400 overdrive 8 lowpass 3500 fade t 0.02 "$4" 0.08
}
horn "$tmp/horn1.wav" 311 370 0.8
finish horn1 "$tmp/horn1.wav" -3
horn "$tmp/blast.wav" 247 294 0.28
sx "$tmp/blast.wav" "$tmp/blast_gap.wav" pad 0 0.1
cat_ "$tmp/horn2.wav" "$tmp/blast_gap.wav" "$tmp/blast.wav"
finish horn2 "$tmp/horn2.wav" -3

# Indicator relay: tick and tock, 0.4 s apart, looping.
click() { # click FILE FREQ LENGTH
    syn "$tmp/c1.wav" synth "$3" sine "$2" fade h 0 "$3" "$3"
    syn "$tmp/c2.wav" synth "$3" square "$(calc "$2 / 2")" lowpass 3000 fade h 0 "$3" "$3" gain -6
    mix "$1" "$tmp/c1.wav" "$tmp/c2.wav"
}
click "$tmp/tick.wav" 2400 0.018
click "$tmp/tock.wav" 1600 0.022
sx "$tmp/tick.wav" "$tmp/tick_p.wav" pad 0 "$(calc "0.4 - 0.018")"
sx "$tmp/tock.wav" "$tmp/tock_p.wav" pad 0 "$(calc "0.4 - 0.022")"
cat_ "$tmp/indicator_tick.wav" "$tmp/tick_p.wav" "$tmp/tock_p.wav"
finish indicator_tick "$tmp/indicator_tick.wav" -6

# Button click and camera change: a short click; a small rising blip.
click "$tmp/button_click.wav" 3000 0.03
sx "$tmp/button_click.wav" "$tmp/button_click_p.wav" pad 0 0.05
finish button_click "$tmp/button_click_p.wav" -4
syn "$tmp/blip.wav" synth 0.12 sine 700-1500 fade h 0.005 0.12 0.06 pad 0 0.05
finish camera_change "$tmp/blip.wav" -6

# Reverse warning: three beeps (the reverse loop replays them every few seconds), and one
# beep-and-pause cycle that loops for as long as the warning sounds.
syn "$tmp/beep.wav" synth 0.35 square 1000 lowpass 3000 fade h 0.005 0.35 0.01
sx "$tmp/beep.wav" "$tmp/beep_p.wav" pad 0 0.35
cat_ "$tmp/reverse_beep.wav" "$tmp/beep_p.wav" "$tmp/beep_p.wav" "$tmp/beep_p.wav"
finish reverse_beep "$tmp/reverse_beep.wav" -6
syn "$tmp/rbeep.wav" synth 0.5 square 1000 lowpass 3000 fade h 0.005 0.5 0.01 pad 0 0.5
finish reverse_loop "$tmp/rbeep.wav" -8

# Engine hum: a diesel's firing rumble. Every part repeats a whole number of times in 2 s, so the
# clip loops without a seam.
# The filter settles in the first second, which is dropped.
syn "$tmp/e1.wav" synth 3 sawtooth 45
syn "$tmp/e2.wav" synth 3 square 90 gain -6
syn "$tmp/e3.wav" synth 3 sawtooth 135 gain -10
mix "$tmp/em.wav" "$tmp/e1.wav" "$tmp/e2.wav" "$tmp/e3.wav"
sx "$tmp/em.wav" -p lowpass 700 trim 1 2 | sx - -r $RATE -c 1 "$tmp/engine_idle.wav" synth 2 sine amod 22.5 60
finish engine_idle "$tmp/engine_idle.wav" -9

# The starter: the motor's whine winding up over the engine's first slow turns, then it catches.
syn "$tmp/st1.wav" synth 0.9 sawtooth 160-260 lowpass 1800 tremolo 9 70 fade t 0.02 0.9 0.15
syn "$tmp/st2.wav" synth 0.9 square 22-38 lowpass 400 fade t 0.05 0.9 0.2 gain -3
syn "$tmp/st3.wav" synth 0.5 sawtooth 45 lowpass 700 fade t 0.05 0.5 0.4 pad 0.75
mix "$tmp/starter.wav" "$tmp/st1.wav" "$tmp/st2.wav" "$tmp/st3.wav"
finish engine_start "$tmp/starter.wav" -6

# Tyres on asphalt: a low roar with the tread's flutter (the game raises it with the speed).
syn "$tmp/t1.wav" synth 3 brownnoise lowpass 900 highpass 70
syn "$tmp/t2.wav" synth 3 pinknoise bandpass 650 500h gain -8
mix "$tmp/tm.wav" "$tmp/t1.wav" "$tmp/t2.wav"
sx "$tmp/tm.wav" "$tmp/tf.wav" tremolo 11 12
loopify "$tmp/tf.wav" "$tmp/tyres_road.wav" 2 0.4
finish tyres_road "$tmp/tyres_road.wav" -8

# Wind past the body: a soft hiss that swells and falls.
syn "$tmp/w1.wav" synth 5 pinknoise highpass 250 lowpass 2600 tremolo 0.5 35
loopify "$tmp/w1.wav" "$tmp/wind.wav" 4 0.8
finish wind "$tmp/wind.wav" -10

# Crowd at a stop: people talking at once, blurred into a murmur.
# speaking rate | half-tones | words
babble=$(
    cat <<'EOF'
1.0|-6|I think the bus is late again today, it always is on a Monday morning.
0.9|0|Did you see the game last night? It was really close until the very end.
1.1|-8|We should get some bread and milk on the way back home this evening.
0.95|3|My sister is starting at the new school next week, she is so excited.
1.0|1|Look at the weather, I hope it does not rain before we get there.
1.05|-4|The market is open until six, so there is plenty of time left for us.
EOF
)
i=0
parts=()
while IFS='|' read -r rate tones words; do
    [ -n "$rate" ] || continue
    say "$tmp/b$i.raw.wav" "$rate" "$tones" "$words $words"
    sx "$tmp/b$i.raw.wav" -r $RATE "$tmp/b$i.wav" pad "0.$((i * 3))" trim 0 10
    parts+=("$tmp/b$i.wav")
    i=$((i + 1))
done <<<"$babble"
mix "$tmp/babble.wav" "${parts[@]}"
sx "$tmp/babble.wav" "$tmp/babble_f.wav" lowpass 1400 reverb 40 50 60 highpass 120
loopify "$tmp/babble_f.wav" "$tmp/crowd.wav" 8 1
finish crowd "$tmp/crowd.wav" -8

# Street: a low traffic rumble, two cars passing and birds, looping over 12 s.
syn "$tmp/s1.wav" synth 13 brownnoise lowpass 400 tremolo 0.15 30
syn "$tmp/s2.wav" synth 4 pinknoise lowpass 1200 highpass 200 fade t 2 4 2 pad 1 8 gain -2
syn "$tmp/s3.wav" synth 5 pinknoise lowpass 900 highpass 150 fade t 2.5 5 2.5 pad 7 1 gain -4
chirp() { # chirp FILE START
    syn "$tmp/ch1.wav" synth 0.07 sine 3200-4400 fade h 0.01 0.07 0.03 pad 0 0.05
    syn "$tmp/ch2.wav" synth 0.09 sine 4200-3000 fade h 0.01 0.09 0.04 pad 0 0.2
    cat_ "$tmp/ch.wav" "$tmp/ch1.wav" "$tmp/ch1.wav" "$tmp/ch2.wav"
    sx "$tmp/ch.wav" "$1" pad "$2" gain -8
}
chirp "$tmp/bird1.wav" 2.2
chirp "$tmp/bird2.wav" 5.9
chirp "$tmp/bird3.wav" 10.1
sx "$tmp/bird1.wav" "$tmp/bird1p.wav" pad 0 10
mix "$tmp/street.wav" "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/s3.wav" "$tmp/bird1p.wav" "$tmp/bird2.wav" "$tmp/bird3.wav"
sx "$tmp/street.wav" "$tmp/street_t.wav" trim 0 13
loopify "$tmp/street_t.wav" "$tmp/ambience_street.wav" 12 1
finish ambience_street "$tmp/ambience_street.wav" -10

# Ducks crossing: a row of quacks, each a nasal buzz that drops in pitch.
quack() { # quack FILE FROM TO LENGTH
    syn "$tmp/q.wav" synth "$4" sawtooth "$2-$3" bandpass 1100 600h overdrive 10 fade t 0.01 "$4" 0.08
    sx "$tmp/q.wav" "$1" pad 0 0.12
}
quack "$tmp/q1.wav" 330 260 0.2
quack "$tmp/q2.wav" 360 280 0.16
quack "$tmp/q3.wav" 300 240 0.24
quack "$tmp/q4.wav" 380 300 0.14
sx -n -r $RATE -c 1 -b 16 "$tmp/qgap.wav" trim 0 0.35
cat_ "$tmp/ducks_level8.wav" "$tmp/q1.wav" "$tmp/q2.wav" "$tmp/qgap.wav" "$tmp/q3.wav" "$tmp/q4.wav" \
    "$tmp/q2.wav" "$tmp/qgap.wav" "$tmp/q1.wav" "$tmp/q3.wav"
finish ducks_level8 "$tmp/ducks_level8.wav" -2

# Notes for the jingles and the music: note FILE NAME LENGTH [VOICE]
note() {
    local v=${4:-pluck}
    syn "$1" synth "$3" $v "$2" fade h 0.004 "$3" 0.02
}

# Celebration: a rising fanfare and a held major chord with a sparkle on top.
for n in C5 E5 G5; do note "$tmp/f_$n.wav" $n 0.13 square; done
syn "$tmp/fc1.wav" synth 1.0 square C5 fade h 0.01 1.0 0.6
syn "$tmp/fc2.wav" synth 1.0 square E5 fade h 0.01 1.0 0.6
syn "$tmp/fc3.wav" synth 1.0 square G5 fade h 0.01 1.0 0.6
syn "$tmp/fc4.wav" synth 1.0 square C6 fade h 0.01 1.0 0.6
mix "$tmp/fchord.wav" "$tmp/fc1.wav" "$tmp/fc2.wav" "$tmp/fc3.wav" "$tmp/fc4.wav"
cat_ "$tmp/fan.wav" "$tmp/f_C5.wav" "$tmp/f_E5.wav" "$tmp/f_G5.wav" "$tmp/fchord.wav"
sx "$tmp/fan.wav" "$tmp/fan_f.wav" lowpass 3500 reverb 30
syn "$tmp/sp.wav" synth 0.08 sine 2637 fade h 0.002 0.08 0.07 pad 0.45
syn "$tmp/sp2.wav" synth 0.08 sine 3136 fade h 0.002 0.08 0.07 pad 0.6
syn "$tmp/sp3.wav" synth 0.1 sine 4186 fade h 0.002 0.1 0.09 pad 0.75
mix "$tmp/celebration.wav" "$tmp/fan_f.wav" "$tmp/sp.wav" "$tmp/sp2.wav" "$tmp/sp3.wav"
finish celebration "$tmp/celebration.wav" -2

# Failure: a sagging "wah wah wah waaah".
for n in G4:0.32 F#4:0.32 F4:0.32; do
    syn "$tmp/fl_${n%%:*}.wav" synth "${n##*:}" sawtooth "${n%%:*}" lowpass 1200 fade t 0.03 "${n##*:}" 0.12
done
syn "$tmp/fl_E4.wav" synth 1.1 sawtooth E4 lowpass 1200 tremolo 6 40 fade t 0.03 1.1 0.5
cat_ "$tmp/fail.wav" "$tmp/fl_G4.wav" "$tmp/fl_F#4.wav" "$tmp/fl_F4.wav" "$tmp/fl_E4.wav"
finish fail "$tmp/fail.wav" -2

# Menu music: 8 bars at 120 beats a minute (16 s, looping): strummed chords C G Am F twice, a bass
# on every beat and a tune over the top.
beat=0.5
chords=("C4 E4 G4" "B3 D4 G4" "C4 E4 A4" "C4 F4 A4" "C4 E4 G4" "B3 D4 G4" "C4 E4 A4" "C4 F4 A4")
bass=(C3 G2 A2 F2 C3 G2 A2 F2)
fifth=(G3 D3 E3 C3 G3 D3 E3 C3)
tune=("E5 G5 A5 G5" "D5 - B4 D5" "C5 E5 A5 E5" "F5 E5 C5 -"
    "E5 G5 C6 B5" "D5 G5 B5 D6" "C6 A5 E5 C5" "A4 C5 F5 -")
ctrack=()
btrack=()
ttrack=()
for bar in 0 1 2 3 4 5 6 7; do
    # The chord: three plucked strings, struck on beats 1 and 3.
    read -r n1 n2 n3 <<<"${chords[$bar]}"
    syn "$tmp/m_c1.wav" synth 1.0 pluck "$n1" fade h 0.004 1.0 0.02
    syn "$tmp/m_c2.wav" synth 1.0 pluck "$n2" fade h 0.004 1.0 0.02
    syn "$tmp/m_c3.wav" synth 1.0 pluck "$n3" fade h 0.004 1.0 0.02
    mix "$tmp/m_chord$bar.wav" "$tmp/m_c1.wav" "$tmp/m_c2.wav" "$tmp/m_c3.wav"
    ctrack+=("$tmp/m_chord$bar.wav" "$tmp/m_chord$bar.wav")
    # The bass: root, fifth, root, fifth.
    b=${bass[$bar]}
    syn "$tmp/m_b$bar.wav" synth $beat sine "$b" fade h 0.005 $beat 0.1
    syn "$tmp/m_b5$bar.wav" synth $beat sine "${fifth[$bar]}" fade h 0.005 $beat 0.1
    btrack+=("$tmp/m_b$bar.wav" "$tmp/m_b5$bar.wav" "$tmp/m_b$bar.wav" "$tmp/m_b5$bar.wav")
    # The tune: a note or a rest on every beat.
    k=0
    for t in ${tune[$bar]}; do
        f="$tmp/m_t${bar}_$k.wav"
        if [ "$t" = "-" ]; then
            sx -n -r $RATE -c 1 -b 16 "$f" trim 0 $beat
        else
            syn "$f" synth $beat triangle "$t" fade h 0.01 $beat 0.15
        fi
        ttrack+=("$f")
        k=$((k + 1))
    done
done
cat_ "$tmp/m_chords.wav" "${ctrack[@]}"
cat_ "$tmp/m_bass.wav" "${btrack[@]}"
cat_ "$tmp/m_tune.wav" "${ttrack[@]}"
sx "$tmp/m_tune.wav" "$tmp/m_tune_f.wav" lowpass 3000 gain -2
mix "$tmp/menu_music.wav" "$tmp/m_chords.wav" "$tmp/m_bass.wav" "$tmp/m_tune_f.wav"
finish menu_music "$tmp/menu_music.wav" -4 3

echo "make_clips: $(find "$out" -name '*.ogg' | wc -l) clips, $(du -ch "$out"/*.ogg | tail -1 | cut -f1) in $out"
