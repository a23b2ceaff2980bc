#!/usr/bin/env bash
# What playing a CD drive costs, tondel beside cdda-player (libcdio-utils), on the CD drive
# test double (tests/cdrom_double/), in one run with the runs interleaved:
#   - tondel playing digitally (--cdrom LINK) with --audio none (no sound runs, so no sector
#     is read), with --audio file: (a WAV file written in real time, so the sectors are read
#     as for sound) and with --audio pulse into a private PulseAudio null sink when
#     pulseaudio is installed;
#   - tondel playing analog (--cdrom LINK --play analog);
#   - cdda-player playing analog on the same LINK (it plays the whole disc at start).
# Each program runs under script(1) in a tmux pane (80x25, TERM=tmux-256color), so the
# typescript's growth is its bytes to the terminal. Over a window of N seconds playing, and
# then N seconds stopped, the CPU time of all threads (/proc/PID/task/*/schedstat) and the
# context switches, voluntary + involuntary, of all threads (/proc/PID/task/*/status) are
# read for the program and, for tondel, for its drive process tondel-drive as well.
# The double's log and control file are left out: each would cost every request a file
# operation. Every run has its own XDG_RUNTIME_DIR, and tondel's drive is ended with
# `tondel-drive off` before the next run.
# With COUNT_REQUESTS=1 the double logs every request instead, and each row is followed by
# the requests of its window a second, by name (a run to find out why, not to measure CPU).
# An older build given as the fourth argument is measured beside it, digital with --audio
# none and analog, on the same double (the one of the first build).
# Usage: bash bench/hw_drive.sh [path/to/tondel] [seconds] [repeats] [path/to/old/tondel]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
WINDOW=${2:-30}
REPEATS=${3:-2}
OLD=${4:+$(realpath "$4")}
BUILD=$(dirname "$TONDEL")
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/../tests/e2e/lib/cdrom_double.bash"
cdrom_double_beside_cdda "$BUILD"
LINK=$CDROM_DOUBLE_DEVICE
COUNT_REQUESTS=${COUNT_REQUESTS:-}
[[ -z $COUNT_REQUESTS ]] || DOUBLE_ENV+=("TONDEL_CDROM_DOUBLE_LOG=$CDROM_DOUBLE_LOG")
log_lines() { [[ -f $CDROM_DOUBLE_LOG ]] && wc -l <"$CDROM_DOUBLE_LOG" || echo 0; }
# The requests logged after line $1 up to line $2, a second each, by name.
requests() {
    sed -n "$(($1 + 1)),$2p" "$CDROM_DOUBLE_LOG" | awk -v w="$WINDOW" '{ n[$1]++; all++ }
        END { printf "requests/s: %.1f", all / w; for (k in n) printf ", %s %.1f", k, n[k] / w; printf "\n" }'
}

# One line a thread of process $1: its id, CPU nanoseconds and context switches. A thread
# that ends within a window drops out, so a window counts each thread present at both ends,
# and in full a thread that started within it.
threads() {
    local task
    for task in /proc/"$1"/task/*; do
        { read -r ns _ <"$task/schedstat" &&
            awk -v tid="${task##*/}" -v ns="$ns" '/ctxt_switches/ { n += $2 }
                END { print tid, ns, n }' "$task/status"; } 2>/dev/null || true
    done
}
# "CPU-ns switches" between two snapshots of threads().
thread_deltas() {
    awk 'NR == FNR { ns[$1] = $2; n[$1] = $3; next }
        { c += $2 - ns[$1]; s += $3 - n[$1] } END { printf "%d %d\n", c, s }' "$1" "$2"
}
bytes() { stat -c %s "$1"; }
wait_gone() {
    local deadline=$((SECONDS + 10))
    while [[ -e /proc/$1 ]]; do
        ((SECONDS < deadline)) || fail "process $1 did not end"
        sleep 0.05
    done
}

# A private PulseAudio with a null sink, its socket taking anonymous clients.
PULSE_SOCKET=$WORK/pulse.sock
PULSE_PID=
start_pulse() {
    command -v pulseaudio >/dev/null || return 0
    mkdir -p -m 700 "$WORK/pulse-run" "$WORK/pulse-home"
    env XDG_RUNTIME_DIR="$WORK/pulse-run" HOME="$WORK/pulse-home" \
        pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target="file:$WORK/pa.log" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_SOCKET" \
        -L "module-null-sink sink_name=bench rate=44100 channels=2" &
    PULSE_PID=$!
    local deadline=$((SECONDS + 10))
    until PULSE_SERVER=unix:$PULSE_SOCKET pactl info >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "the private pulseaudio did not start"
        sleep 0.1
    done
}
stop_pulse() { [[ -z $PULSE_PID ]] || { kill "$PULSE_PID"; wait "$PULSE_PID" || true; }; }

# Starts PROGRAM ARGS... in a pane named $PANE under script(1), with its own runtime folder.
start_program() {
    local run=$1
    shift
    mkdir -p -m 700 "$run"
    printf 'echo $$ >%s/pid; exec env %s %s' "$WORK" "${DOUBLE_ENV[*]}" "$*" >"$WORK/command"
    rm -f "$WORK/pid" "$WORK/typescript"
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color XDG_RUNTIME_DIR=$run PULSE_SERVER=unix:$PULSE_SOCKET \
         script -q -f -c \"sh $WORK/command\" $WORK/typescript; exec sleep 600"
    local deadline=$((SECONDS + 10))
    until [[ -s $WORK/pid ]]; do
        ((SECONDS < deadline)) || fail "$PANE did not start"
        sleep 0.05
    done
}

# One window of $WINDOW seconds: prints the row's figures for the program $1 and the drive
# process $2 (or none).
measure() {
    local player=$1 drive=$2 b0 b1 l0 c s d=0 e=0 q=0 pulse=
    [[ $PANE == *pulse* ]] && pulse=$PULSE_PID
    threads "$player" >"$WORK/player0"
    [[ -z $drive ]] || threads "$drive" >"$WORK/drive0"
    [[ -z $pulse ]] || threads "$pulse" >"$WORK/pulse0"
    b0=$(bytes "$WORK/typescript")
    l0=$(log_lines)
    sleep "$WINDOW"
    threads "$player" >"$WORK/player1"
    [[ -z $drive ]] || threads "$drive" >"$WORK/drive1"
    [[ -z $pulse ]] || threads "$pulse" >"$WORK/pulse1"
    b1=$(bytes "$WORK/typescript")
    [[ -z $COUNT_REQUESTS ]] || requests "$l0" "$(log_lines)" >&2
    read -r c s < <(thread_deltas "$WORK/player0" "$WORK/player1")
    [[ -z $drive ]] || read -r d e < <(thread_deltas "$WORK/drive0" "$WORK/drive1")
    [[ -z $pulse ]] || read -r q _ < <(thread_deltas "$WORK/pulse0" "$WORK/pulse1")
    awk -v c="$c" -v d="$d" -v s="$s" -v e="$e" -v b=$((b1 - b0)) -v q="$q" -v w="$WINDOW" \
        -v has_drive="${drive:+1}" -v has_pulse="${pulse:+1}" 'BEGIN {
        pct = 100 / (w * 1e9)
        if (has_drive) printf "%.3f %% | %.3f %% | %.3f %% | %.1f | %.1f | %.1f", c * pct, d * pct, (c + d) * pct, s / w, e / w, (s + e) / w
        else printf "%.3f %% | — | %.3f %% | %.1f | — | %.1f", c * pct, c * pct, s / w, s / w
        printf " | %.0f | %s\n", b / w, has_pulse ? sprintf("%.3f %%", q * pct) : "—"
    }'
}

# tondel ($PROGRAM, or the build measured) with the arguments given: a window playing, then
# one stopped.
run_tondel() {
    local run=$WORK/run-$PANE program=${PROGRAM:-$TONDEL} player drive
    start_program "$run" "$program" --cdrom "$LINK" "$@"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
    sleep 2
    player=$(cat "$WORK/pid")
    drive=$(cat "$run/tondel/drive.lock")
    echo "| $LABEL, playing | $(measure "$player" "$drive") |"
    expect_at 5 51 " Playing  "
    tm send-keys -t "$PANE" s
    expect_at 5 51 "   Stop   "
    sleep 2
    echo "| $LABEL, stopped | $(measure "$player" "$drive") |"
    tm send-keys -t "$PANE" x
    wait_gone "$player"
    env XDG_RUNTIME_DIR="$run" "$(dirname "$program")/tondel-drive" off >/dev/null 2>&1 || true
    wait_gone "$drive"
    tm kill-session -t "$PANE"
}

# cdda-player starts playing the whole disc; s stops it, q ends it.
run_cdda_player() {
    local player
    start_program "$WORK/run-$PANE" cdda-player "$LINK"
    wait_for " playing"
    sleep 2
    player=$(cat "$WORK/pid")
    echo "| $LABEL, playing | $(measure "$player" "") |"
    screen | grep -qF " playing" || fail "cdda-player stopped playing"
    tm send-keys -t "$PANE" s
    wait_for "action : stop"
    sleep 2
    echo "| $LABEL, stopped | $(measure "$player" "") |"
    tm send-keys -t "$PANE" q
    wait_gone "$player"
    tm kill-session -t "$PANE"
}

start_pulse
trap 'stop_pulse; cleanup' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo
echo "| run, ${WINDOW} s windows | CPU player | CPU drive process | CPU together | wake-ups/s player | wake-ups/s drive process | wake-ups/s together | bytes/s to the terminal | CPU sound server |"
echo "|---|---|---|---|---|---|---|---|---|"
for repeat in $(seq "$REPEATS"); do
    PANE=digital-none-$repeat LABEL="tondel digital, --audio none" run_tondel --audio none
    PANE=digital-file-$repeat LABEL="tondel digital, --audio file:" \
        run_tondel --audio "file:$WORK/play.wav"
    if [[ -n $PULSE_PID ]]; then
        PANE=digital-pulse-$repeat LABEL="tondel digital, --audio pulse" run_tondel --audio pulse
    fi
    PANE=analog-$repeat LABEL="tondel analog" run_tondel --play analog --audio none
    if [[ -n $OLD ]]; then
        PANE=old-digital-$repeat LABEL="build before, digital, --audio none" PROGRAM=$OLD \
            run_tondel --audio none
        PANE=old-analog-$repeat LABEL="build before, analog" PROGRAM=$OLD \
            run_tondel --play analog --audio none
    fi
    PANE=cdda-player-$repeat LABEL="cdda-player analog" run_cdda_player
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
