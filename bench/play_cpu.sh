#!/usr/bin/env bash
# What tondel costs while it plays the demo disc, measured from outside: the player runs
# under script(1) in a tmux pane (80x25, TERM=tmux-256color), so every byte it writes to
# its terminal lands in a typescript file; P starts the play, three T presses switch to
# Disc Time, and over the next N seconds (default 10) the player's user + system time is
# read from /proc/PID/stat and the typescript's growth gives the bytes a second.
# Usage: bash bench/play_cpu.sh [path/to/tondel] [seconds]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
SECONDS_PLAYED=${2:-10}
PANE=play
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"

# script runs a shell that records its own PID and then becomes tondel.
tm new-session -d -s play -x 80 -y 25 \
    "env TERM=tmux-256color script -q -f -c \
     'echo \$\$ >$WORK/pid; exec $TONDEL --disc demo' $WORK/typescript"

wait_for "Stop"
PID=$(cat "$WORK/pid")
tm send-keys -t play p
wait_for "Playing"
for _ in 1 2 3; do tm send-keys -t play t; sleep 0.3; done
wait_for "Disc Time"
sleep 1  # let the key presses settle

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }
bytes() { stat -c %s "$WORK/typescript"; }
HZ=$(getconf CLK_TCK)
cpu_before=$(cpu_ticks)
bytes_before=$(bytes)
sleep "$SECONDS_PLAYED"
cpu_after=$(cpu_ticks)
bytes_after=$(bytes)
screen | grep -qF "Playing" || fail "the play stopped"

awk -v t=$((cpu_after - cpu_before)) -v hz="$HZ" -v s="$SECONDS_PLAYED" \
    -v b=$((bytes_after - bytes_before)) 'BEGIN {
    printf "playing, Disc Time, %d s: CPU %d ticks of 1/%d s = %.2f %% of one core; ", s, t, hz, 100 * t / (hz * s)
    printf "terminal output %d bytes = %.0f bytes/s\n", b, b / s
}'
tm send-keys -t play x
