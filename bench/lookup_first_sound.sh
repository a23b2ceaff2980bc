#!/usr/bin/env bash
# How soon a disc is heard with the title look-up on beside off: the player runs in tmux
# with the drive in its own process recording to a WAV file (written in real time, silences
# included); the tray is opened, then closed (t0), and P is pressed until the player plays.
# The first sample of the tone after the close, counted in the recording, gives the time
# from the close to the first sound. "on" points the look-up at a local stand-in that
# takes 8 s to answer (the look-up is still running when the sound starts), "cached" at
# one that answers at once, "off" asks nobody. A runtime and cache folder of its own each run.
# The drive's status is also asked every 50 ms or so after the close until it says "playing":
# the wall time that took is printed beside (a coarser figure, paced by the asking).
# Usage: bash bench/lookup_first_sound.sh [path/to/tondel] [runs]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
RUNS=${2:-5}
DRIVE="$(dirname "$TONDEL")/tondel-drive"
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
STAND_IN="$(dirname "$0")/../tests/e2e/lib/lookup_stand_in.py"

# The seconds of 16-bit stereo from byte $2 of the WAV $1's samples to the first one
# louder than 1/100 of full scale.
first_sound() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()[44:]
start = int(sys.argv[2]) // 4 * 4
for at in range(start, len(data) - 3, 4):
    left, right = struct.unpack_from("<hh", data, at)
    if abs(left) > 327 or abs(right) > 327:
        print(f"{(at - start) / 4 / 44100:.3f}")
        break
else:
    print("none")
PY
}

# Presses P until the drive plays.
play_now() {
    local deadline=$((SECONDS + 10))
    until env $environment "$DRIVE" status | grep -q "playing"; do
        ((SECONDS < deadline)) || fail "$1: no play"
        tm send-keys -t "$PANE" p
        sleep 0.05
    done
}

one_run() {
    local mode=$1 run=$2 folder="$WORK/$1-$2"
    mkdir -p -m 700 "$folder/run" "$folder/config/tondel"
    local lookup=off stand_in=""
    if [[ $mode != off ]]; then
        lookup=musicbrainz
        python3 "$STAND_IN" "$([[ $mode == on ]] && echo slow || echo musicbrainz)" \
            "$folder/port" "$folder/asked.log" &
        stand_in=$!
        until [ -f "$folder/port" ]; do sleep 0.02; done
    fi
    printf 'lookup = %s\nlookup-server = http://127.0.0.1:%s/ws/2\n' "$lookup" \
        "$(cat "$folder/port" 2>/dev/null || echo 9)" >"$folder/config/tondel/tondel.conf"
    environment="XDG_RUNTIME_DIR=$folder/run XDG_CONFIG_HOME=$folder/config XDG_CACHE_HOME=$folder/cache"
    tm new-session -d -s "$mode$run" -x 80 -y 25 \
        "env TERM=tmux-256color $environment '$TONDEL' --disc short --audio file:$folder/rec.wav; \
         echo \"tondel status \$?\"; exec sleep 600"
    PANE="$mode$run"
    wait_for "EXit"
    play_now "$mode"  # the sound output opens; it stays open, writing silence, for 10 s
    tm send-keys -t "$PANE" s
    env $environment "$DRIVE" eject >/dev/null
    sleep 1.5  # the recording runs; the player has seen the tray open
    local before
    before=$(($(stat -c %s "$folder/rec.wav") - 44))
    local closed played
    closed=$(date +%s.%N)
    env $environment "$DRIVE" close >/dev/null
    play_now "$mode"
    played=$(date +%s.%N)
    sleep 1
    tm send-keys -t "$PANE" s x
    wait_for "tondel status"
    env $environment "$DRIVE" off >/dev/null
    [ -z "$stand_in" ] || kill "$stand_in"
    printf '%-7s first sound %s s after the close in the recording; "playing" in the status after %.3f s\n' \
        "$mode" "$(first_sound "$folder/rec.wav" "$before")" "$(echo "$played - $closed" | bc -l)"
}

for run in $(seq "$RUNS"); do
    for mode in off on cached; do one_run "$mode" "$run"; done
done
