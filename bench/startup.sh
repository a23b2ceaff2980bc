#!/usr/bin/env bash
# How soon the first complete frame arrives, the start-up part of bench/wakeups.sh on its
# own: from asking tmux to respawn a pane to the pane showing the whole first screen (the
# Exit button), against a shell printing a line (tmux's floor). For each build given: the
# drive's process already running, a player that starts its drive (a fresh runtime folder
# each time, "off" after), and the drive in the player (--cdrom builtin), all with the
# default --audio auto. The cases take turns round by round, so that the machine's load
# falls on all of them alike; each figure is the median of the rounds.
# Usage: bash bench/startup.sh [rounds] path/to/tondel [path/to/other/tondel ...]
set -euo pipefail

ROUNDS=${1:-15}
shift
BUILDS=()
for build in "${@:-build/tondel}"; do BUILDS+=("$(realpath "$build")"); done
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/lib/first_frame.bash"

drive_off() {
    local runtime=$1 program=$2 drive
    drive=$(cat "$runtime/tondel/drive.lock" 2>/dev/null || true)
    [[ -n $drive ]] || return 0
    XDG_RUNTIME_DIR=$runtime "$(dirname "$program")/tondel-drive" off >/dev/null 2>&1 ||
        kill "$drive"
    while kill -0 "$drive" 2>/dev/null; do sleep 0.01; done
}

# One round of every case; each line: "case-name milliseconds".
round() {
    local i=0 program running fresh
    echo "floor $(shown_ms "sh -c 'echo ready; exec sleep 600'" ready)"
    for program in "${BUILDS[@]}"; do
        running=$WORK/run.running.$i
        echo "running.$i $(shown_ms "env XDG_RUNTIME_DIR=$running $program --cdrom virtual --disc demo" EXit)"
        fresh=$(mktemp -d "$WORK/run.XXXX")
        echo "starting.$i $(shown_ms "env XDG_RUNTIME_DIR=$fresh $program --cdrom virtual --disc demo" EXit)"
        tm kill-session -t "$PANE"
        drive_off "$fresh" "$program"
        echo "builtin.$i $(shown_ms "$program --cdrom builtin --disc demo" EXit)"
        i=$((i + 1))
    done
}

# The running drives are started once, before the rounds.
for i in "${!BUILDS[@]}"; do
    mkdir -p -m 700 "$WORK/run.running.$i"
    shown_ms "env XDG_RUNTIME_DIR=$WORK/run.running.$i ${BUILDS[$i]} --cdrom virtual --disc demo" \
        EXit >/dev/null
done
for _ in $(seq "$ROUNDS"); do round; done >"$WORK/times"
tm kill-session -t "$PANE" 2>/dev/null || true
for i in "${!BUILDS[@]}"; do drive_off "$WORK/run.running.$i" "${BUILDS[$i]}"; done

figure() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/times" | median; }
echo "first complete frame, median of $ROUNDS rounds, ms (min-max in brackets)"
range() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/times" | sort -n | sed -n '1p;$p' | paste -sd-; }
echo "| case | ms | range |"
echo "|---|---|---|"
echo "| shell printing a line (tmux's floor) | $(figure floor) | $(range floor) |"
for i in "${!BUILDS[@]}"; do
    for case in running starting builtin; do
        echo "| ${BUILDS[$i]}: $case | $(figure "$case.$i") | $(range "$case.$i") |"
    done
done
