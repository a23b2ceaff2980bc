#!/usr/bin/env bash
# The CPU time an idle tondel uses, measured from outside: the player runs in a tmux pane
# (80x25, TERM=tmux-256color) with the demo disc stopped; its user + system time is read
# from /proc/PID/stat before and after 10 seconds. Then how fast a key is answered: the
# time from sending "T" to the first change of the pane's screen.
# Usage: bash bench/idle_cpu.sh [path/to/tondel] [seconds]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
SECONDS_IDLE=${2:-10}
PANE=idle
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"

tm new-session -d -s idle -x 80 -y 25 "exec '$TONDEL'"
wait_for "EXit"
PID=$(tm display-message -p -t idle '#{pane_pid}')
sleep 1  # let start-up settle

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }
HZ=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$SECONDS_IDLE"
after=$(cpu_ticks)
awk -v t=$((after - before)) -v hz="$HZ" -v s="$SECONDS_IDLE" 'BEGIN {
    printf "idle CPU: %d ticks of 1/%d s in %d s = %.2f %% of one core\n", t, hz, s, 100 * t / (hz * s)
}'

# Key answer: poll the pane's screen (with colours) until it changes after the key.
baseline=$(tm capture-pane -e -p -t idle)
start=$(date +%s%N)
tm send-keys -t idle T
while [[ $(tm capture-pane -e -p -t idle) == "$baseline" ]]; do
    (($(date +%s%N) - start < 2000000000)) || { echo "no answer to the key" >&2; exit 1; }
done
end=$(date +%s%N)
awk -v ns=$((end - start)) 'BEGIN {
    printf "key answered after %.1f ms (one tick is 54.9 ms; includes tmux round trips)\n", ns / 1e6
}'
tm send-keys -t idle X
