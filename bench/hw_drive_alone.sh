#!/usr/bin/env bash
# A hardware drive's process alone, on the CD drive test double: its wake-ups (context
# switches of all its threads) and CPU over a quiet stretch once the player has gone, for
# digital and analog play, stopped and playing. Goals: stopped, 0 wake-ups a second; playing
# by itself (analog), 1 a second (it looks whether the drive still plays, so that the idle
# exit does not start counting); playing digitally to no sound output, 0 until the play ends.
# Usage: bench/hw_drive_alone.sh path/to/tondel [seconds]
set -euo pipefail
tondel=${1:?usage: hw_drive_alone.sh path/to/tondel [seconds]}
seconds=${2:-10}
build=$(cd "$(dirname "$tondel")" && pwd)
tondel="$build/$(basename "$tondel")"
double="$build/libtondel_cdrom_double.so"
[[ -f $double ]] || { echo "no CD drive test double in $build (a build with libcdio has one)"; exit 1; }
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
ln -s /dev/full "$WORK/cdrom"
: >"$WORK/control"
double_env="TONDEL_CDROM_DOUBLE_DEVICE=$WORK/cdrom TONDEL_CDROM_DOUBLE_CONTROL=$WORK/control"
double_env+=" LD_PRELOAD=$double"

switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

measure() {
    local play=$1 playing=$2 pid s0 t0 s1 t1
    PANE="$play-$playing"
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $double_env '$tondel' \
         --cdrom '$WORK/cdrom' --play $play --audio none; echo \"tondel status \$?\"; exec sleep 600"
    expect_at 5 51 "   Stop   "
    if [[ $playing == playing ]]; then
        tm send-keys -t "$PANE" p
        expect_at 5 51 " Playing  "
    fi
    tm send-keys -t "$PANE" x
    expect_exit_status 0
    pid=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
    sleep 1  # the player has gone
    s0=$(switches "$pid") t0=$(ticks "$pid")
    sleep "$seconds"
    s1=$(switches "$pid") t1=$(ticks "$pid")
    printf '%-8s %-8s wake-ups %4d in %s s (%.2f/s), CPU %d ticks of 1/%d s\n' "$play" "$playing" \
        $((s1 - s0)) "$seconds" "$(awk -v n=$((s1 - s0)) -v s="$seconds" 'BEGIN {print n / s}')" \
        $((t1 - t0)) "$(getconf CLK_TCK)"
    env $double_env "$build/tondel-drive" off >/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

for play in digital analog; do
    for playing in stopped playing; do measure "$play" "$playing"; done
done
