#!/usr/bin/env bash
# What tondel costs while it plays with sound, beside the same program without: a private
# PulseAudio with a null sink is started, and three players run at once in tmux panes
# (80x25, TERM=tmux-256color) on the demo disc in Disc Time: --audio pulse, --audio none,
# and --audio file:PATH (the same audio thread and mixing, written to a WAV file, which
# tells the sound server's share from the rest). Over the next N seconds (default 30) each player's CPU time, all
# of its threads together, is read from /proc/PID/task/*/schedstat (nanoseconds), and the
# sound server's own CPU beside them.
# Usage: bash bench/sound_cpu.sh [path/to/tondel] [seconds]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
SECONDS_PLAYED=${2:-30}
PANE=pulse
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/../tests/e2e/lib/sound.bash"
need_sound_tools
trap 'pulse_stop; cleanup' EXIT
pulse_start

# Each pane's shell records its PID and then becomes tondel.
declare -A sink=([pulse]=pulse [none]=none [file]="file:$WORK/out.wav")
for audio in pulse none file; do
    tm new-session -d -s "$audio" -x 80 -y 25 \
        "env TERM=tmux-256color XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' HOME='$HOME' \
         sh -c 'echo \$\$ >$WORK/$audio.pid; exec $TONDEL --audio ${sink[$audio]} --disc demo'"
done
for PANE in pulse none file; do
    wait_for "Stop"
    tm send-keys -t "$PANE" p
    wait_for "Playing"
    for _ in 1 2 3; do tm send-keys -t "$PANE" t; sleep 0.3; done
    wait_for "Disc Time"
done
sleep 2  # let the key presses and the stream's start settle

# CPU nanoseconds of every thread of a process.
cpu_ns() { awk '{ s += $1 } END { printf "%d", s }' /proc/"$1"/task/*/schedstat; }
declare -A pid before
pid[pulse]=$(cat "$WORK/pulse.pid")
pid[none]=$(cat "$WORK/none.pid")
pid[file]=$(cat "$WORK/file.pid")
pid[server]=$PULSE_PID
for p in pulse none file server; do before[$p]=$(cpu_ns "${pid[$p]}"); done
sleep "$SECONDS_PLAYED"
for p in pulse none file server; do
    awk -v name="$p" -v ns=$(($(cpu_ns "${pid[$p]}") - before[$p])) -v s="$SECONDS_PLAYED" \
        'BEGIN { printf "%-28s %7.1f ms of CPU in %d s = %.3f %% of one core\n",
                 (name == "server" ? "the private sound server" : "tondel --audio " name),
                 ns / 1e6, s, 100 * ns / (s * 1e9) }'
done
for PANE in pulse none file; do
    screen | grep -qF "Playing" || fail "the play with --audio $PANE stopped"
    tm send-keys -t "$PANE" x
done
