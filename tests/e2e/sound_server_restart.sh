#!/usr/bin/env bash
# The sound server goes mid-play and comes back: tondel plays the demo disc into a private
# PulseAudio, which is killed. The drive's status says at once that the sound server is lost,
# the play goes on by the clock meanwhile, and once the same server is started again the
# sound returns within 2 s (heard at its sink's monitor), at a position that has advanced,
# and the status names the sound again. Skipped (status 77) where pulseaudio, parecord or
# sox is missing.
# Usage: sound_server_restart.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: sound_server_restart.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/sound.bash"
need_sound_tools
"$tondel" --version | grep -q "sound: pulse" || { echo "SKIP: --audio pulse is not built in"; exit 77; }
trap 'pulse_stop; cleanup' EXIT

# The status's position in seconds of the track, and its sound note.
status_seconds() {
    "$drive" status | grep -oE 'playing track 1 at [0-9]+:[0-9]+' |
        awk -F'[ :]' '{ print $5 * 60 + $6 }'
}
status_says() { "$drive" status | grep -qF "$1"; }
# Waits up to $1 seconds for the status to carry $2.
wait_status() {
    local deadline=$((SECONDS + $1))
    until status_says "$2"; do
        ((SECONDS < deadline)) || fail "the status never said '$2': $("$drive" status)"
        sleep 0.1
    done
}

pulse_start
tm new-session -d -s e2e -x 80 -y 25 \
    "env TERM=tmux-256color XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' HOME='$HOME' \
     '$tondel' --audio pulse --disc demo; echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
tm send-keys -t e2e p
expect_at 5 51 " Playing  "
wait_status 5 "sound to pulse"
sleep 2

# The server goes: noticed within a second, while the play runs on by the clock.
kill -9 "$PULSE_PID"
wait "$PULSE_PID" 2>/dev/null || true
lost_at=$SECONDS
wait_status 1 "sound server lost"
before=$(status_seconds)
sleep 3
during=$(status_seconds)
((during >= before + 2)) || fail "the play stood still without its server: $before s, then $during s"

# The same server again, with a recorder on its monitor: the sound is back within 2 s.
pulse_start
parecord --latency-msec=20 --device=tondel_test.monitor --file-format=wav "$WORK/rec.wav" &
RECORD_PID=$!
wait_status 3 "sound to pulse"
sleep 2.5
record_stop
after=$(status_seconds)
((after >= during)) || fail "the position went back once the sound returned: $during s, then $after s"
((after >= before + SECONDS - lost_at - 2)) ||
    fail "the position did not carry on while the server was away: $before s, then $after s"
runs=$(sound_runs "$WORK/rec.wav")
echo "$runs"
first=$(awk '$1 == "sound" && $3 - $2 >= 0.5 { print $2; exit }' <<<"$runs")
[[ -n $first ]] || fail "no sound came back: $runs"
awk -v t="$first" 'BEGIN { exit !(t < 2.0) }' || fail "the sound came back after $first s"
tm send-keys -t e2e x
expect_exit_status 0
echo "PASS"
