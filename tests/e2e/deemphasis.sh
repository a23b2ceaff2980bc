#!/usr/bin/env bash
# End to end through the drive's process and its file output: a CUE sheet names one WAVE
# file of a 10 kHz tone twice, the second track with FLAGS PRE. With --deemphasis auto the
# flagged track is recorded 7.6 dB lower (the 50/15 us curve at 10 kHz, within 0.3 dB);
# with --deemphasis off, which the stopped drive left by the first run is started anew for,
# both tracks come out alike. tondel-drive status says which, while track 2 plays. Skipped
# (status 77) where sox is missing.
# Usage: deemphasis.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: deemphasis.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"
command -v sox >/dev/null || { echo "SKIP: sox is not installed"; exit 77; }
trap 'tm kill-server 2>/dev/null; stop_drives; cleanup' EXIT

sox -n -r 44100 -b 16 -c 2 "$WORK/tone.wav" synth 2 sine 10000 gain -6
printf '%s\n' 'FILE "tone.wav" WAVE' '  TRACK 01 AUDIO' '    INDEX 01 00:00:00' \
    'FILE "tone.wav" WAVE' '  TRACK 02 AUDIO' '    FLAGS PRE' '    INDEX 01 00:00:00' \
    >"$WORK/disc.cue"

# Waits for tondel-drive status to say track 2 plays, and checks that it says $1 of it.
track_two_said() {
    local line="" deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
        line=$("$drive" status)
        if [[ $line == *"playing track 2 "* ]]; then
            [[ $line == *"playing track 2 at 00:0"?" $1;"* ]] || fail "the status says: $line"
            return 0
        fi
        sleep 0.1
    done
    fail "the status never said track 2 plays: $line"
}

# Plays the whole disc with --deemphasis $1 into $WORK/$1.wav, to its end; the status
# while track 2 plays says $2 of it.
play_disc() {
    PANE=$1
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' --disc '$WORK/disc.cue' --audio 'file:$WORK/$1.wav' \
         --deemphasis $1 2>$WORK/stderr-$1; echo \"tondel status \$?\"; exec sleep 600"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
    track_two_said "$2"
    expect_at 5 51 "   Stop   "  # at the lead-out, 4 s on
    tm send-keys -t "$PANE" x
    expect_exit_status 0
}

# The left side's RMS level (dB) over the middle second of each track: "TRACK1 TRACK2".
track_levels() {
    od -An -v -t d2 -j 44 "$1" | tr -s ' ' '\n' | awk '
        NF { n++; if (n % 2 == 0) next; i = (n - 1) / 2
             if (start == "" && $1 != 0) start = i
             if (start == "") next
             t = i - start
             if (t >= 22050 && t < 66150) { a += $1 * $1; na++ }
             if (t >= 110250 && t < 154350) { b += $1 * $1; nb++ } }
        END { if (!na || !nb) exit 1
              printf "%.3f %.3f\n", 10 * log(a / na) / log(10), 10 * log(b / nb) / log(10) }'
}

play_disc auto "(de-emphasised)"
play_disc off "(pre-emphasised, played as stored)"
[[ ! -s $WORK/stderr-off ]] || fail "the second player said: $(cat "$WORK/stderr-off")"
"$drive" off >/dev/null
sleep 0.3

read -r plain flagged < <(track_levels "$WORK/auto.wav") || fail "auto.wav holds no tone"
echo "auto: track 1 $plain dB, track 2 $flagged dB"
awk -v d="$(awk -v a="$plain" -v b="$flagged" 'BEGIN { print a - b }')" \
    'BEGIN { exit !(d > 7.302 && d < 7.902) }' ||
    fail "the flagged track is not 7.6 dB lower at 10 kHz ($plain, $flagged)"
read -r plain flagged < <(track_levels "$WORK/off.wav") || fail "off.wav holds no tone"
echo "off: track 1 $plain dB, track 2 $flagged dB"
[[ $plain == "$flagged" ]] || fail "with --deemphasis off the tracks differ ($plain, $flagged)"
echo "PASS"
