#!/usr/bin/env bash
# Two builds of tondel playing the demo disc at the same time (--audio none, the drive in its
# own process), each in a tmux server of its own (80x25, TERM=tmux-256color), so that both
# meet the same load on this shared machine. Over each window: the time on a CPU of the
# player's and of its drive's threads (/proc/PID/task/*/schedstat), in microseconds a
# second. Each round starts both afresh, each with its own XDG_RUNTIME_DIR.
# Usage: bash bench/builds_playing.sh path/to/old/tondel path/to/new/tondel [seconds] [rounds]
set -euo pipefail

BUILDS=("$(realpath "$1")" "$(realpath "$2")")
WINDOW=${3:-40}
ROUNDS=${4:-3}
WORK=$(mktemp -d)
server() { tmux -L "tondel-builds-$$-$1" -f /dev/null "${@:2}"; }
stop() {
    local i
    for i in 0 1; do
        env XDG_RUNTIME_DIR="$WORK/run$i" "$(dirname "${BUILDS[$i]}")/tondel-drive" off \
            >/dev/null 2>&1 || true
        server "$i" kill-server 2>/dev/null || true
    done
}
trap 'stop; rm -rf "$WORK"' EXIT

source "$(dirname "$0")/lib/process_cpu.bash"
wait_for() { wait_written "$1" || { echo "$1 was never written" >&2; exit 1; }; }

echo "| round | ${BUILDS[0]}: player | drive | ${BUILDS[1]}: player | drive |"
echo "|---|---|---|---|---|"
for round in $(seq "$ROUNDS"); do
    pids=()
    for i in 0 1; do
        rm -rf "$WORK/run$i"
        mkdir -m 700 "$WORK/run$i"
        server "$i" new-session -d -x 80 -y 25 "echo \$\$ >$WORK/run$i/pid; exec env \
TERM=tmux-256color XDG_RUNTIME_DIR=$WORK/run$i ${BUILDS[$i]} --audio none"
    done
    for i in 0 1; do
        wait_for "$WORK/run$i/pid"
        wait_for "$WORK/run$i/tondel/drive.lock"
    done
    sleep 1
    for i in 0 1; do server "$i" send-keys p; done
    sleep 3
    for i in 0 1; do pids+=("$(cat "$WORK/run$i/pid")" "$(cat "$WORK/run$i/tondel/drive.lock")"); done
    before=()
    for pid in "${pids[@]}"; do before+=("$(cpu_ns "$pid")"); done
    sleep "$WINDOW"
    line="| $round |"
    for k in 0 1 2 3; do
        line+=" $((($(cpu_ns "${pids[$k]}") - before[k]) / WINDOW / 1000)) µs/s |"
    done
    echo "$line"
    stop
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
