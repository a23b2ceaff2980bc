#!/usr/bin/env bash
# CPU while the demo disc plays, in one run: tondel with its drive in tondel-drive (player
# and drive process together), beside tondel with the drive inside it (--cdrom builtin).
# Both without sound (--audio none), so the figures are the drive and the player alone.
# Usage: bench/drive_play_cpu.sh path/to/tondel [seconds]
set -euo pipefail
tondel=${1:?usage: drive_play_cpu.sh path/to/tondel [seconds]}
seconds=${2:-20}
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/lib/process_cpu.bash"
pid_of() { # the newest process whose command line starts with $1
    local p newest=""
    for p in /proc/[0-9]*; do
        { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null | grep -q "^$1" && newest=${p#/proc/}
    done
    echo "$newest"
}

measure() {
    local label=$1 cdrom=$2 player drive t0 d0=0 t1 d1=0
    PANE=$label
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' --cdrom $cdrom --audio none; exec sleep 600"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
    sleep 1
    player=$(pid_of "$tondel --cdrom $cdrom")
    drive=$([[ $cdrom == virtual ]] && cat "$XDG_RUNTIME_DIR/tondel/drive.lock" || echo "")
    t0=$(cpu_ns "$player")
    [[ -n $drive ]] && d0=$(cpu_ns "$drive")
    sleep "$seconds"
    t1=$(cpu_ns "$player")
    [[ -n $drive ]] && d1=$(cpu_ns "$drive")
    awk -v p=$((t1 - t0)) -v d=$((d1 - d0)) -v s="$seconds" -v l="$label" \
        'BEGIN {printf "%-18s player %.3f %%  drive %.3f %%  together %.3f %%\n", l,
                p / s / 1e7, d / s / 1e7, (p + d) / s / 1e7}'
    tm send-keys -t "$PANE" x
}
measure "drive process" virtual
measure "in-process drive" builtin
