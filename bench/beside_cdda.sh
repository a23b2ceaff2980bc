#!/usr/bin/env bash
# tondel and cdda-player (libcdio-utils) at the same time, each in a tmux server of its own
# (80x25, TERM=tmux-256color), so that both meet the same load on this shared machine: one
# window of N seconds while both play, then one while both are stopped. cdda-player plays
# analog on the CD drive test double (tests/cdrom_double/); tondel plays, with --audio none,
#   - virtual:  the demo disc on the virtual drive in its drive process (the default set-up);
#   - digital:  the double's disc (--cdrom LINK), digitally;
#   - analog:   the double's disc played by the drive itself (--play analog).
# Each process that loads the double has a drive of its own, so the two do not meet. CPU is
# the time on a CPU of all threads (/proc/PID/task/*/schedstat), wake-ups the voluntary +
# involuntary context switches of all threads, for tondel's player and its drive process
# together. Every round repeats the cases in turn; each run has its own XDG_RUNTIME_DIR.
# Usage: bash bench/beside_cdda.sh [path/to/tondel] [seconds] [rounds]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
WINDOW=${2:-60}
ROUNDS=${3:-2}
BUILD=$(dirname "$TONDEL")
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/../tests/e2e/lib/cdrom_double.bash"
source "$(dirname "$0")/lib/process_cpu.bash"
cdrom_double_beside_cdda "$BUILD"
LINK=$CDROM_DOUBLE_DEVICE

# The other program's own tmux server.
peer() { tmux -u -L "$SOCKET-peer" -f "$WORK/tmux.conf" "$@"; }
stop_peer() { peer kill-server 2>/dev/null || true; }
trap 'stop_peer; cleanup' EXIT
peer new-session -d -s keeper "exec sleep 3600"

wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
counters() { echo "$(cpu_ns "$1") $(wakes "$1") $(cpu_ns "$2") $(wakes "$2") $(cpu_ns "$3") $(wakes "$3")"; }
wait_pid() { wait_written "$1" || fail "$1 was never written"; }

# One window: tondel's player $1 and drive $2, cdda-player $3.
window() {
    local before after
    before=$(counters "$1" "$2" "$3")
    sleep "$WINDOW"
    after=$(counters "$1" "$2" "$3")
    awk -v b="$before" -v a="$after" -v w="$WINDOW" -v label="$LABEL" 'BEGIN {
        split(b, x); split(a, y); for (i = 1; i <= 6; ++i) d[i] = y[i] - x[i]
        pct = 100 / (w * 1e9)
        printf "| %s | %.4f %% | %.4f %% | **%.4f %%** | %.2f | **%.4f %%** | %.2f |\n", label,
            d[1] * pct, d[3] * pct, (d[1] + d[3]) * pct, (d[2] + d[4]) / w, d[5] * pct, d[6] / w
    }'
}

# run_case KEY LABEL ROUND ARGS...
run_case() {
    local name=$2 run=$WORK/run-$1-$3 player drive cdda
    shift 3
    mkdir -p -m 700 "$run"
    rm -f "$WORK/pid" "$WORK/cdda.pid"
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "echo \$\$ >$WORK/pid; exec env TERM=tmux-256color XDG_RUNTIME_DIR=$run ${DOUBLE_ENV[*]} $TONDEL $*"
    peer new-session -d -s peer -x 80 -y 25 \
        "echo \$\$ >$WORK/cdda.pid; exec env TERM=tmux-256color ${DOUBLE_ENV[*]} cdda-player $LINK"
    wait_pid "$WORK/pid"
    wait_pid "$WORK/cdda.pid"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
    sleep 3
    player=$(cat "$WORK/pid")
    drive=$(cat "$run/tondel/drive.lock")
    cdda=$(cat "$WORK/cdda.pid")
    peer capture-pane -p -t peer | grep -qF " playing" || fail "cdda-player is not playing"
    LABEL="$name, playing" window "$player" "$drive" "$cdda"
    tm send-keys -t "$PANE" s
    peer send-keys -t peer s
    expect_at 5 51 "   Stop   "
    sleep 3
    LABEL="$name, stopped" window "$player" "$drive" "$cdda"
    tm send-keys -t "$PANE" x
    peer send-keys -t peer q
    sleep 0.5
    env XDG_RUNTIME_DIR="$run" "$BUILD/tondel-drive" off >/dev/null 2>&1 || true
    tm kill-session -t "$PANE" 2>/dev/null || true
    peer kill-session -t peer 2>/dev/null || true
}

echo "| $WINDOW s windows, both at once | tondel player CPU | drive process | tondel together | tondel wake-ups/s | cdda-player CPU | cdda-player wake-ups/s |"
echo "|---|---|---|---|---|---|---|"
for round in $(seq "$ROUNDS"); do
    run_case virtual virtual "$round" --disc demo --audio none
    run_case digital "digital (double)" "$round" --cdrom "$LINK" --audio none
    run_case analog "analog (double)" "$round" --cdrom "$LINK" --play analog --audio none
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
