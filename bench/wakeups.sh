#!/usr/bin/env bash
# How often tondel wakes and what it costs, stopped and playing, in one run: with the drive
# in its own process (the default, --cdrom virtual), with the drive inside the player
# (--cdrom builtin), and with the old loop that wakes every clock tick (TONDEL_WAIT=tick);
# then how fast a key is answered against a raw `cat` in the same tmux, and how soon the
# first complete frame arrives against a shell printing a line, with the size of the first
# write (strace).
#
# Wake-ups are the voluntary + involuntary context switches of /proc/PID/status (the
# player's own thread; "all threads" adds any other thread of the process; the drive's
# process likewise, its sound threads counted under "all threads" when AUDIO plays),
# CPU is the time on a CPU from /proc/PID/task/*/schedstat, all over a window of N seconds
# (default 30) in a tmux pane of 80x25 with TERM=tmux-256color, the demo disc and the sound
# output AUDIO (default none; pulse starts a private PulseAudio with a null sink for it).
# Every run of the drive's process gets a runtime folder of its own, so each starts
# stopped, and is told "off" after it.
# cdda-player is measured beside them on the CD drive test double, where both are there.
# An older build given as the fourth argument is measured beside it (drive process and
# start-up).
# Usage: bash bench/wakeups.sh [path/to/tondel] [seconds] [repeats] [path/to/old/tondel]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
WINDOW=${2:-30}
REPEATS=${3:-15}
OLD=${4:+$(realpath "$4")}
AUDIO=${AUDIO:-none}
PANE=bench
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/lib/first_frame.bash"

# With AUDIO=pulse a private PulseAudio with a null sink takes the sound, and every pane is
# pointed at it (tests/e2e/lib/sound.bash).
PULSE_AT=""
if [[ $AUDIO == pulse ]]; then
    source "$(dirname "$0")/../tests/e2e/lib/sound.bash"
    need_sound_tools
    pulse_start
    PULSE_AT="PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native"
fi

# The sound server goes with the script too (the drives of its runtime folders go in
# tmux.bash's cleanup).
stop_bench_sound() {
    [[ -z $PULSE_AT ]] || pulse_stop
    cleanup
}
trap stop_bench_sound EXIT

switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"; }
all_switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
# The counters of a process, or zeros for none.
counters() { [[ -n $1 ]] && echo "$(switches "$1") $(all_switches "$1") $(cpu_ns "$1")" || echo "0 0 0"; }

stop_server() {
    tm kill-server 2>/dev/null || true
    while tm has-session 2>/dev/null; do sleep 0.05; done
}
# Starts the pane on a command and waits for a text.
start_pane() {
    stop_server
    tm new-session -d -s bench -x 80 -y 25 "$1"
    wait_for "$2"
}

# A fresh runtime folder for the drive's process, so that it starts stopped; "off" for the
# one it holds.
fresh_runtime() { RUNTIME=$(mktemp -d "$WORK/run.XXXX"); }
drive_pid() { cat "$RUNTIME/tondel/drive.lock" 2>/dev/null || true; }
drive_off() {
    local drive
    drive=$(drive_pid)
    [[ -n $drive ]] || return 0
    XDG_RUNTIME_DIR=$RUNTIME "$(dirname "$1")/tondel-drive" off >/dev/null 2>&1 || kill "$drive"
}

# One window: prints "player/s all/s drive-main/s drive-all/s player-CPU% drive-CPU%".
measure() {
    local pid=$1 drive=$2 p0 a0 c0 p1 a1 c1 q0 d0 e0 q1 d1 e1
    read -r p0 a0 c0 < <(counters "$pid")
    read -r q0 d0 e0 < <(counters "$drive")
    sleep "$WINDOW"
    read -r p1 a1 c1 < <(counters "$pid")
    read -r q1 d1 e1 < <(counters "$drive")
    awk -v p=$((p1 - p0)) -v a=$((a1 - a0)) -v c=$((c1 - c0)) -v q=$((q1 - q0)) \
        -v d=$((d1 - d0)) -v e=$((e1 - e0)) -v w="$WINDOW" 'BEGIN {
            printf "%.2f %.2f %.2f %.2f %.4f %.4f\n", p / w, a / w, q / w, d / w,
                100 * c / (w * 1e9), 100 * e / (w * 1e9) }'
}

# One set-up, stopped and then playing: a label, the program, the --cdrom value, the rule.
wakes() {
    local label=$1 program=$2 cdrom=$3 rule=$4 pid drive state
    fresh_runtime
    start_pane "env XDG_RUNTIME_DIR=$RUNTIME $PULSE_AT TONDEL_WAIT=$rule TERM=tmux-256color $program \
        --cdrom $cdrom --disc demo --audio $AUDIO" "Stop"
    pid=$(pane_flag pane_pid)
    drive=$([[ $cdrom == virtual ]] && drive_pid || true)
    for state in stopped playing; do
        if [[ $state == playing ]]; then
            tm send-keys -t "$PANE" p
            wait_for "Playing"
        fi
        sleep 2
        read -r wakes all drive_main drive_all cpu drive_cpu < <(measure "$pid" "$drive")
        [[ -n $drive ]] || drive_main="—" drive_all="—" drive_cpu="—"
        echo "| $label, $state | $wakes | $all | $drive_main | $drive_all | $cpu | $drive_cpu |"
    done
    screen | grep -qF "Playing" || fail "the play stopped"
    stop_server
    drive_off "$program"
}

echo "| --audio $AUDIO, ${WINDOW} s windows | player wake-ups/s | all threads | drive process: main thread | all threads | player CPU, % of a core | drive CPU |"
echo "|---|---|---|---|---|---|---|"
wakes "tondel, drive process" "$TONDEL" virtual change
[[ -z $OLD ]] || wakes "old build, drive process" "$OLD" virtual change
wakes "tondel, drive in the player" "$TONDEL" builtin change
wakes "tondel, tick loop (drive in the player)" "$TONDEL" builtin tick

# cdda-player on the CD drive test double (tests/cdrom_double/), where both are there: it
# starts playing the double's disc at once; "s" stops it.
DOUBLE=$(dirname "$TONDEL")/libtondel_cdrom_double.so
if command -v cdda-player >/dev/null && [[ -f $DOUBLE ]]; then
    ln -sf /dev/full "$WORK/cd"
    start_pane "env TONDEL_CDROM_DOUBLE_DEVICE=$WORK/cd LD_PRELOAD=$DOUBLE cdda-player $WORK/cd" \
        "playing"
    pid=$(pane_flag pane_pid)
    for state in playing stopped; do
        [[ $state == playing ]] || tm send-keys -t "$PANE" s
        sleep 2
        read -r wakes all _ _ cpu _ < <(measure "$pid" "")
        echo "| cdda-player (drive test double), $state | $wakes | $all | — | — | $cpu | — |"
    done
    stop_server
fi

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
# The player with the drive in its own process, started by the first run in the folder
# RUNTIME and running from then on; with the drive inside it; and the old loop.
player() { echo "env XDG_RUNTIME_DIR=$RUNTIME ${2:-} $1 --cdrom virtual --disc demo"; }
in_player() { echo "env ${2:-} $1 --cdrom builtin --disc demo"; }

fresh_runtime
start_pane "sh -c 'stty raw -echo; echo cat; exec cat'" "cat"
cat_ms=$(key_answers x)
start_pane "$(player "$TONDEL")" "Stop"
tondel_ms=$(key_answers t)
start_pane "$(in_player "$TONDEL")" "Stop"
builtin_ms=$(key_answers t)
start_pane "$(in_player "$TONDEL" TONDEL_WAIT=tick)" "Stop"
tick_ms=$(key_answers t)
echo
echo "key answered (median of $REPEATS, ms): raw cat $cat_ms, tondel $tondel_ms, drive in the player $builtin_ms, tick loop $tick_ms"

# Start-up: from asking tmux for a new pane to the pane showing the whole first screen
# (shown_ms).
first_frames() {
    for _ in $(seq "$REPEATS"); do shown_ms "$1" "$2"; done | median
}
# A player that starts its drive: a fresh runtime folder each time, and "off" after.
first_frames_starting() {
    local program=$1 kept=$RUNTIME
    for _ in $(seq "$REPEATS"); do
        fresh_runtime
        shown_ms "$(player "$program")" "EXit"
        stop_server
        drive_off "$program"
    done | median
    RUNTIME=$kept
}
floor_ms=$(first_frames "sh -c 'echo ready; exec sleep 600'" "ready")
# The frame is complete when its last rows are there: the buttons and the digits' status.
tondel_start_ms=$(first_frames "$(player "$TONDEL")" "EXit")
starting_ms=$(first_frames_starting "$TONDEL")
builtin_start_ms=$(first_frames "$(in_player "$TONDEL")" "EXit")
tick_start_ms=$(first_frames "$(in_player "$TONDEL" TONDEL_WAIT=tick)" "EXit")
line="first complete frame (median of $REPEATS, ms): shell line $floor_ms, tondel $tondel_start_ms"
line+=" (starting its drive $starting_ms), drive in the player $builtin_start_ms, tick loop $tick_start_ms"
if [[ -n $OLD ]]; then
    kept=$RUNTIME
    fresh_runtime  # the old build's own drive
    line+=", old build $(first_frames "$(player "$OLD")" "EXit")"
    line+=" (starting its drive $(first_frames_starting "$OLD"))"
    old_runtime=$RUNTIME
    RUNTIME=$kept
fi
echo "$line"
echo "tondel --version (median of $REPEATS, ms): $(for _ in $(seq "$REPEATS"); do
    s=$(now_ns); "$TONDEL" --version >/dev/null; echo $((($(now_ns) - s) / 1000)); done |
    median | awk '{ printf "%.2f", $1 / 1000 }')"

# The writes to the terminal in the first second, as strace sees them (the pane is then
# closed: the write that fails on the closed terminal is not counted).
first_writes() {
    start_pane "$(player "strace -qq -e trace=write -e signal=none -o $WORK/writes $1")" "EXit"
    sleep 1
    stop_server
    awk -F' = ' '/^write\(1,/ && $NF > 0 { n++; size[n] = $NF } END {
        printf "%d writes; the first carries %d bytes", n, size[1]
        if (n > 1) printf ", the second %d", size[2]
        printf "\n"
    }' "$WORK/writes"
}
echo "writes in the first second: tondel $(first_writes "$TONDEL")"
drive_off "$TONDEL"
if [[ -n $OLD ]]; then
    RUNTIME=$old_runtime
    echo "writes in the first second: old build $(first_writes "$OLD")"
    drive_off "$OLD"
fi
