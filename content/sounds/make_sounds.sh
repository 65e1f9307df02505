#!/bin/sh
# Synthesises the game's sound effects with sox into assets/sounds/: short, soft and in one key
# (C major), so that effects that overlap during play still sound well together. Rerun after
# changing a recipe; the output is committed so a fresh checkout needs no sox to play.
# usage: make_sounds.sh [OUT_DIR]   (default: assets/sounds)
#
# sox runs in its repeatable mode (-R): noise and dither are seeded alike on every run, so the
# same recipes give the same bytes and a rebuild shows no change where nothing changed.
set -eu

sox() { command sox -R "$@"; }

here=$(cd "$(dirname "$0")" && pwd)
out="${1:-$here/../../assets/sounds}"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rate=44100
# Arithmetic on lengths and frequencies.
mul() { awk "BEGIN { print $1 * $2 }"; }
# One plucked note: name, note, length in seconds.
note() {
    sox -n -r $rate -b 16 -c 1 "$tmp/$1.wav" synth "$3" pluck "$2" fade q 0.003 "$3" "$(mul "$3" 0.7)"
}
# A bell-like ding: name, frequency, length. Two partials give the metallic shine of a coin.
ding() {
    sox -n -r $rate -b 16 -c 1 "$tmp/$1-a.wav" synth "$3" sine "$2" fade q 0.002 "$3" "$(mul "$3" 0.9)"
    sox -n -r $rate -b 16 -c 1 "$tmp/$1-b.wav" synth "$3" sine "$(mul "$2" 2.76)" fade q 0.002 "$3" "$(mul "$3" 0.97)" vol 0.35
    sox -m "$tmp/$1-a.wav" "$tmp/$1-b.wav" "$tmp/$1.wav"
}
# Normalised to -4 dB with a short tail of room, and written out.
finish() {
    sox "$1" -r $rate -b 16 -c 1 "$out/$2.wav" pad 0 0.08 reverb 20 50 40 gain -n -4
}

# Letters: a light wooden tock going in, a lower one coming back.
note tap_letter A5 0.09
finish "$tmp/tap_letter.wav" tap_letter
note tap_reset_letter E5 0.10
sox "$tmp/tap_reset_letter.wav" "$tmp/tap_reset_letter-b.wav" pitch -200
finish "$tmp/tap_reset_letter-b.wav" tap_reset_letter

# A reveal tile lifted: a soft pop over a breath of noise.
sox -n -r $rate -b 16 -c 1 "$tmp/box-pop.wav" synth 0.16 sine 520-260 fade q 0.002 0.16 0.13
sox -n -r $rate -b 16 -c 1 "$tmp/box-air.wav" synth 0.16 pinknoise fade q 0.01 0.16 0.12 bandpass 1800 1.2q vol 0.25
sox -m "$tmp/box-pop.wav" "$tmp/box-air.wav" "$tmp/tap_box.wav"
finish "$tmp/tap_box.wav" tap_box

# Buttons: a short rising blip to open, a falling one to close.
sox -n -r $rate -b 16 -c 1 "$tmp/tap_open.wav" synth 0.07 sine 620-980 fade q 0.003 0.07 0.05
finish "$tmp/tap_open.wav" tap_open
sox -n -r $rate -b 16 -c 1 "$tmp/tap_close.wav" synth 0.07 sine 900-560 fade q 0.003 0.07 0.05
finish "$tmp/tap_close.wav" tap_close

# Screens sliding: a filtered whoosh, up for in, down for out.
sox -n -r $rate -b 16 -c 1 "$tmp/side_open.wav" synth 0.32 pinknoise fade h 0.12 0.32 0.18 \
    sinc 400-3000 bend 0,600,0.3 vol 0.6
finish "$tmp/side_open.wav" side_open
sox -n -r $rate -b 16 -c 1 "$tmp/side_close.wav" synth 0.32 pinknoise fade h 0.06 0.32 0.22 \
    sinc 300-2400 bend 0,-600,0.3 vol 0.6
finish "$tmp/side_close.wav" side_close

# A word solved: two quick chimes, G to C.
ding pw1 784 0.12
ding pw2 1047 0.28
sox "$tmp/pw1.wav" "$tmp/pw2.wav" "$tmp/part_word_complete.wav"
finish "$tmp/part_word_complete.wav" part_word_complete

# The right answer: a plucked C major arpeggio that rings out.
note ca1 C5 0.08
note ca2 E5 0.08
note ca3 G5 0.08
note ca4 C6 0.42
sox "$tmp/ca1.wav" "$tmp/ca2.wav" "$tmp/ca3.wav" "$tmp/ca4.wav" "$tmp/correct_answer.wav"
finish "$tmp/correct_answer.wav" correct_answer

# A wrong answer: two soft low notes falling, warm rather than harsh.
sox -n -r $rate -b 16 -c 1 "$tmp/wr1.wav" synth 0.14 triangle 330 fade q 0.005 0.14 0.06 lowpass 1200
sox -n -r $rate -b 16 -c 1 "$tmp/wr2.wav" synth 0.30 triangle 247 fade q 0.005 0.30 0.22 lowpass 1000
sox "$tmp/wr1.wav" "$tmp/wr2.wav" "$tmp/incorrect_answer.wav"
finish "$tmp/incorrect_answer.wav" incorrect_answer

# A pack completed: a short fanfare ending on a full chord.
note f1 C5 0.12
note f2 E5 0.12
note f3 G5 0.12
note f4 E5 0.10
note f5 G5 0.10
sox -n -r $rate -b 16 -c 1 "$tmp/f6a.wav" synth 0.9 pluck C5 fade q 0.003 0.9 0.7
sox -n -r $rate -b 16 -c 1 "$tmp/f6b.wav" synth 0.9 pluck E5 fade q 0.003 0.9 0.7
sox -n -r $rate -b 16 -c 1 "$tmp/f6c.wav" synth 0.9 pluck G5 fade q 0.003 0.9 0.7
sox -n -r $rate -b 16 -c 1 "$tmp/f6d.wav" synth 0.9 pluck C6 fade q 0.003 0.9 0.7
sox -m "$tmp/f6a.wav" "$tmp/f6b.wav" "$tmp/f6c.wav" "$tmp/f6d.wav" "$tmp/f6.wav"
sox "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/f3.wav" "$tmp/f4.wav" "$tmp/f5.wav" "$tmp/f6.wav" "$tmp/pack_complete.wav"
finish "$tmp/pack_complete.wav" pack_complete

# Coins: one ding, and the counting beats climbing the scale as coins land.
ding coin 1319 0.22
finish "$tmp/coin.wav" coin_added
i=0
for f in 1047 1175 1319 1397 1568; do
    ding beat$i $f 0.2
    finish "$tmp/beat$i.wav" coin_beat_$i
    i=$((i + 1))
done

echo "sounds written to $out"
