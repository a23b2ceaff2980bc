#!/usr/bin/env bash
# What the drive's media controls cost: the drive process's wake-ups and CPU with its
# session bus connected, idle (stopped, no player) and playing under a player in tmux, beside
# an older build without the media controls measured in the same run on the same private
# session bus. Wake-ups are the context switches of /proc/PID/task/*/status, CPU the time on
# a CPU from /proc/PID/task/*/schedstat, over windows of N seconds (default 30), with the
# demo disc and --audio none. Each drive gets a runtime folder of its own.
# Usage: bash bench/media_controls.sh path/to/tondel path/to/old/tondel [seconds]
set -euo pipefail

TONDEL=$(realpath "${1:?usage: media_controls.sh path/to/tondel path/to/old/tondel [seconds]}")
OLD=$(realpath "${2:?usage: media_controls.sh path/to/tondel path/to/old/tondel [seconds]}")
WINDOW=${3:-30}
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"

dbus-daemon --session --nofork --print-address=1 >"$WORK/bus" 2>/dev/null &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null || true; cleanup' EXIT
until [ -s "$WORK/bus" ]; do sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus")

switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
# "wake-ups/s|CPU-%" of each process over the same window, "|"-separated.
measure() {
    local pid before=() after=() i out=""
    for pid in "$@"; do before+=("$(switches "$pid") $(cpu_ns "$pid")"); done
    sleep "$WINDOW"
    for pid in "$@"; do after+=("$(switches "$pid") $(cpu_ns "$pid")"); done
    for i in "${!before[@]}"; do
        out+=$(awk -v a="${before[$i]}" -v b="${after[$i]}" -v w="$WINDOW" 'BEGIN {
            split(a, x, " "); split(b, y, " ")
            printf "%.2f|%.4f|", (y[1] - x[1]) / w, (y[2] - x[2]) / (w * 1e7) }')
    done
    echo "${out%|}"
}
drive_pid() { cat "$XDG_RUNTIME_DIR/tondel/drive.lock"; }

# One build: its drive idle alone, then playing under a player; prints the two lines.
run_build() {
    local name=$1 tondel=$2 drive
    drive="$(dirname "$tondel")/tondel-drive"
    export XDG_RUNTIME_DIR="$WORK/run-$name"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    "$drive" serve --audio none </dev/null >/dev/null 2>&1 &
    until [ -S "$XDG_RUNTIME_DIR/tondel/drive.sock" ]; do sleep 0.05; done
    sleep 1
    local note
    note=$("$drive" status | sed -n 's/.*; \(\(no \)\?media controls[^;]*\)$/\1/p')
    echo "| $name, drive idle, no player | $(measure "$(drive_pid)") | — | — | ${note:-(none)} |"
    tm new-session -d -s bench -x 80 -y 25 \
        "exec env TERM=tmux-256color XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' '$tondel' --audio none"
    until tm capture-pane -p -t bench | grep -q "   Stop   "; do sleep 0.05; done
    tm send-keys -t bench p
    until tm capture-pane -p -t bench | grep -q " Playing  "; do sleep 0.05; done
    sleep 1
    local player
    player=$(pgrep -x tondel -P "$(tm display-message -p -t bench '#{pane_pid}')" ||
        tm display-message -p -t bench '#{pane_pid}')
    echo "| $name, playing under a player | $(measure "$(drive_pid)" "$player") | |"
    tm send-keys -t bench x
    sleep 0.5
    tm kill-session -t bench 2>/dev/null || true
    "$drive" off
}

echo "| ${WINDOW} s windows, demo disc, --audio none | drive wake-ups/s | drive CPU, % of a core | player wake-ups/s | player CPU | bus |"
echo "|---|---|---|---|---|---|"
run_build "tondel" "$TONDEL"
run_build "build before" "$OLD"
