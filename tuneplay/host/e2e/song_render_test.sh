#!/usr/bin/env bash
# The shipped song rendered offline (tunesmith wav: the song program run in
# the virtual machine, its port writes into the WAV sink) and measured from
# the sound alone against the note list read from the program file:
#   song_render_test.sh <bin dir> <tp_sound_analyze>
set -euo pipefail
bin=$1
analyze=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/tunesmith" wav "$bin/tuneplay" "$work/song.wav"
# Every limit is the analyser's default: pitch within 0.1 %, each tone, onset
# interval and pause within one sample of its nominal time (with the unit the
# virtual machine's delay calibrated, fitted from the onsets and within 0.5 %
# of tick/55), the first tone longer by a calibration of one to two ticks,
# fold-back below -70 dB, level spread under 0.5 dB, no stray or partial
# steps, silences that decay freely, the peak under 0.6.
"$analyze" --wav "$work/song.wav" --song "$bin/tuneplay" --ends-at-song-end
