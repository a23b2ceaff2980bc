#!/usr/bin/env bash
# End to end with a real sound server: a private PulseAudio with a null sink, a recording of
# its monitor, and tondel in tmux playing the demo disc into it with --audio pulse. Track 1
# is played, paused, resumed, and the mixer window lowers the CD level's left side by two
# steps. The recording must hold track 1's tones (220 Hz left, 275 Hz right, within 0.25 Hz,
# which a frame lost in every 10 ms already misses), digital silence for the pause, the
# same level after the resume, and then 8 dB less on the left only. Skipped (status 77) where pulseaudio, parecord or sox is missing.
# Usage: sound.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: sound.sh path/to/tondel}
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/sound.bash"
need_sound_tools
trap 'pulse_stop; cleanup' EXIT

pulse_start
record_start "$WORK/rec.wav"
tm new-session -d -s e2e -x 80 -y 25 \
    "env TERM=tmux-256color BLASTER='A220 I5 D1 T4' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' \
     HOME='$HOME' '$tondel' --audio pulse --disc demo; echo \"tondel status \$?\"; exec sleep 600"

expect_at 5 51 "   Stop   "
tm send-keys -t e2e p
expect_at 5 51 " Playing  "
sleep 3
tm send-keys -t e2e a
expect_at 5 51 "  Pause   "
sleep 2
tm send-keys -t e2e p
expect_at 5 51 " Playing  "
sleep 2
# The mixer window: channel CD ("M" turns Master into CD), side Left ("+" turns L+R into
# Left), two steps down, Ok.
tm send-keys -t e2e b
wait_for " SB mixer "
for key in m + Left Left; do
    tm send-keys -t e2e "$key"
    sleep 0.3
done
tm send-keys -t e2e o
sleep 2.5
tm send-keys -t e2e x
expect_exit_status 0
sleep 0.3
record_stop

runs=$(sound_runs "$WORK/rec.wav")
echo "$runs"
# The runs of a second or more: sound (play), silence (pause), sound (resume and mixer).
long=$(awk '$3 - $2 >= 1' <<<"$runs")
shape=$(awk '{ printf "%s ", $1 }' <<<"$long")
[[ "$shape" == *"sound silence sound "* ]] || fail "the recording's runs are: $shape"
read -r -a played <<<"$(grep -m1 -A2 '^sound' <<<"$long" | sed -n 1p)"
read -r -a paused <<<"$(grep -m1 -A2 '^sound' <<<"$long" | sed -n 2p)"
read -r -a resumed <<<"$(grep -m1 -A2 '^sound' <<<"$long" | sed -n 3p)"

check() {  # description, awk condition over the named values
    local what=$1 condition=$2
    shift 2
    awk "$@" "BEGIN { exit !($condition) }" || fail "$what ($*)"
}
check "track 1 plays 220 Hz on the left and 275 Hz on the right" \
    'fl > 219.75 && fl < 220.25 && fr > 274.75 && fr < 275.25' -v fl="${played[4]}" -v fr="${played[6]}"
check "the pause is digital silence of about its 2 s" \
    'd > 1.6 && d < 2.8' -v d="$(awk '{ print $3 - $2 }' <<<"${paused[*]}")"
check "the resumed play has the tones and the level of the first" \
    'fl > 219.75 && fl < 220.25 && fr > 274.75 && fr < 275.25 && (a - b < 0.2 && b - a < 0.2)' \
    -v fl="${resumed[4]}" -v fr="${resumed[6]}" -v a="${played[8]}" -v b="${resumed[8]}"
check "two mixer steps lower the left by 8 dB and leave the right" \
    'l > 7.8 && l < 8.2 && (r < 0.2 && r > -0.2)' \
    -v l="$(awk '{ print $9 - $13 }' <<<"${resumed[*]}")" \
    -v r="$(awk '{ print $11 - $15 }' <<<"${resumed[*]}")"
echo "PASS"
