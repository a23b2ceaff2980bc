#!/usr/bin/env bash
# How often tondel wakes and what it costs, stopped and playing, with the waits that sleep
# until something can change against the old loop that wakes every clock tick
# (TONDEL_WAIT=tick), in one run; then how fast a key is answered against a raw `cat` in
# the same tmux, and how soon the first complete frame arrives against a shell printing a
# line, with the size of the first write (strace).
#
# Wake-ups are the voluntary + involuntary context switches of /proc/PID/status (the
# player's own thread; the column "all threads" adds any other thread of the process),
# CPU is the time on a CPU from /proc/PID/schedstat, both over a window of N seconds
# (default 30) in a tmux pane of 80x25 with TERM=tmux-256color, the demo disc and the
# sound output AUDIO (default none; "auto" adds the audio thread's own wakes).
# An older build given as the fourth argument has its start-up measured beside it.
# Usage: bash bench/wakeups.sh [path/to/tondel] [seconds] [repeats] [path/to/old/tondel]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
WINDOW=${2:-30}
REPEATS=${3:-15}
OLD=${4:+$(realpath "$4")}
AUDIO=${AUDIO:-none}
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"

now_ns() { date +%s%N; }
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"; }
all_switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts the pane on a command and waits for a text.
stop_server() {
    tm kill-server 2>/dev/null || true
    while tm has-session 2>/dev/null; do sleep 0.05; done
}
start_pane() {
    stop_server
    tm new-session -d -s bench -x 80 -y 25 "$1"
    wait_for "$2"
}

# One window: prints "wake-ups/s CPU%".
measure() {
    local pid=$1 s0 a0 c0 s1 a1 c1
    s0=$(switches "$pid")
    a0=$(all_switches "$pid")
    c0=$(cpu_ns "$pid")
    sleep "$WINDOW"
    s1=$(switches "$pid")
    a1=$(all_switches "$pid")
    c1=$(cpu_ns "$pid")
    awk -v s=$((s1 - s0)) -v a=$((a1 - a0)) -v c=$((c1 - c0)) -v w="$WINDOW" \
        'BEGIN { printf "%.2f %.2f %.4f\n", s / w, a / w, 100 * c / (w * 1e9) }'
}

# The drive inside the player where the build has that choice: a drive in its own process
# would go on playing after one run and greet the next with "Playing", not "Stop".
drive_in_player() { "$1" --help | grep -q -- 'builtin' && echo "--cdrom builtin" || true; }

echo "| --audio $AUDIO, ${WINDOW} s windows | wake-ups/s | all threads | CPU, % of a core |"
echo "|---|---|---|---|"
for rule in change tick; do
    environment="TONDEL_WAIT=$rule"
    start_pane "env $environment TERM=tmux-256color $TONDEL $(drive_in_player "$TONDEL") --disc demo --audio $AUDIO" "Stop"
    pid=$(pane_flag pane_pid)
    sleep 2
    read -r wakes all cpu < <(measure "$pid")
    echo "| tondel ($rule), stopped | $wakes | $all | $cpu |"
    tm send-keys -t "$PANE" p
    wait_for "Playing"
    sleep 2
    read -r wakes all cpu < <(measure "$pid")
    echo "| tondel ($rule), playing | $wakes | $all | $cpu |"
    screen | grep -qF "Playing" || fail "the play stopped"
done

# Key answer: from send-keys to the first byte of the answer reaching tmux, read from the
# pane's output piped into a FIFO (no polling; tmux's own drawing is left out, since a raw
# cat's one byte and tondel's redrawn button cost tmux differently to draw).
mkfifo "$WORK/answers"
exec 3<>"$WORK/answers"
answer_ms() {
    local start
    read -r -t 0.3 -N 1000000 -u 3 _ || true  # whatever came before
    start=$(now_ns)
    tm send-keys -t "$PANE" "$1"
    read -r -t 2 -N 1 -u 3 _ || fail "no answer to the key"
    awk -v ns=$(($(now_ns) - start)) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
}
key_answers() {
    tm pipe-pane -o -t "$PANE" "cat >$WORK/answers"
    for _ in $(seq "$REPEATS"); do
        answer_ms "$1"
        sleep 0.4
    done | median
}
start_pane "sh -c 'stty raw -echo; echo cat; exec cat'" "cat"
cat_ms=$(key_answers x)
start_pane "$TONDEL $(drive_in_player "$TONDEL") --disc demo" "Stop"
tondel_ms=$(key_answers t)
start_pane "env TONDEL_WAIT=tick $TONDEL $(drive_in_player "$TONDEL") --disc demo" "Stop"
tick_ms=$(key_answers t)
echo
echo "key answered (median of $REPEATS, ms): raw cat $cat_ms, tondel $tondel_ms, tondel (tick) $tick_ms"

# Start-up: from asking tmux for a new pane to the pane showing the whole first screen.
shown_ms() {
    local command=$1 text=$2 start
    stop_server
    tm new-session -d -s bench -x 80 -y 25 "sleep 600"
    sleep 0.2
    start=$(now_ns)
    tm respawn-pane -k -t "$PANE" "$command"
    until screen | grep -qF -- "$text"; do
        (($(now_ns) - start < 5000000000)) || fail "nothing shown"
    done
    awk -v ns=$(($(now_ns) - start)) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
}
first_frames() {
    for _ in $(seq "$REPEATS"); do shown_ms "$1" "$2"; done | median
}
floor_ms=$(first_frames "sh -c 'echo ready; exec sleep 600'" "ready")
# The frame is complete when its last rows are there: the buttons and the digits' status.
tondel_start_ms=$(first_frames "$TONDEL $(drive_in_player "$TONDEL") --disc demo" "EXit")
tick_start_ms=$(first_frames "env TONDEL_WAIT=tick $TONDEL $(drive_in_player "$TONDEL") --disc demo" "EXit")
line="first complete frame (median of $REPEATS, ms): shell line $floor_ms, tondel $tondel_start_ms, tondel (tick) $tick_start_ms"
[[ -z $OLD ]] || line+=", old build $(first_frames "$OLD $(drive_in_player "$OLD") --disc demo" "EXit")"
echo "$line"

# The writes to the terminal in the first second, as strace sees them (the pane is then
# closed: the write that fails on the closed terminal is not counted).
first_writes() {
    start_pane "strace -qq -e trace=write -e signal=none -o $WORK/writes $1 $(drive_in_player "$1") --disc demo" "EXit"
    sleep 1
    stop_server
    awk -F' = ' '/^write\(1,/ && $NF > 0 { n++; size[n] = $NF } END {
        printf "%d writes; the first carries %d bytes", n, size[1]
        if (n > 1) printf ", the second %d", size[2]
        printf "\n"
    }' "$WORK/writes"
}
echo "writes in the first second: tondel $(first_writes "$TONDEL")"
[[ -z $OLD ]] || echo "writes in the first second: old build $(first_writes "$OLD")"
