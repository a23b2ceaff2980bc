#!/usr/bin/env bash
# The drive process stopped with no client: its CPU time and wake-ups (context switches of
# all its threads) over a quiet stretch. Goal: 0 wake-ups a second.
# Usage: bench/drive_idle.sh path/to/tondel-drive [seconds]
set -euo pipefail
drive=${1:?usage: drive_idle.sh path/to/tondel-drive [seconds]}
seconds=${2:-10}
export XDG_RUNTIME_DIR=$(mktemp -d)
trap '"$drive" off >/dev/null 2>&1 || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT

"$drive" serve --audio none 2>/dev/null &
pid=$!
for _ in $(seq 100); do "$drive" status >/dev/null 2>&1 && break; sleep 0.02; done
"$drive" status
sleep 1  # the status client has gone; the drive is stopped and alone

switches() { cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
ticks() { awk '{print $14 + $15}' /proc/"$pid"/stat; }
s0=$(switches) t0=$(ticks)
sleep "$seconds"
s1=$(switches) t1=$(ticks)
hz=$(getconf CLK_TCK)
echo "threads: $(ls /proc/$pid/task | wc -l)"
echo "wake-ups: $((s1 - s0)) in $seconds s ($(awk -v n=$((s1 - s0)) -v s="$seconds" 'BEGIN {printf "%.2f", n / s}')/s)"
echo "CPU: $((t1 - t0)) ticks of 1/$hz s in $seconds s ($(awk -v t=$((t1 - t0)) -v h="$hz" -v s="$seconds" 'BEGIN {printf "%.3f", 100 * t / h / s}') %)"
