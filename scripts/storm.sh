#!/usr/bin/env bash
# A storm against the drive process, run by hand (not part of CI). For MINUTES minutes the
# sanitizer build's players run in tmux, recording to one WAV file, and are sent random
# keys; tondel-drive's panel commands (status, eject, close, insert, remove) come from the
# side; the drive is killed with SIGKILL now and then, and stopped with SIGSTOP for a few
# seconds and let go on; a client that connects and never reads stays connected throughout.
# At the end it checks:
#   - no sanitizer report (ASan, UBSan, LeakSanitizer) from any player or drive;
#   - nothing hung: every player ends on X within 10 s, and the drive answers status;
#   - no spin: the drive's CPU time over the whole storm, and over 3 s once it stands idle;
#   - no recording cut short: the WAV file never shrank while it was watched.
# What it finds is written to OUT (default /tmp/tondel-storm-PID): the drive's log, the
# players' stderr, the sanitizers' reports and a summary; the exit status is 1 when a check
# failed.
#
# Usage: scripts/storm.sh [MINUTES] [BUILD]
#   MINUTES  how long the storm lasts (default 3)
#   BUILD    the build folder (default build-asan; made by
#            cmake -S . -B build-asan -G Ninja -DTONDEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
#            and cmake --build build-asan --target tondel tondel-drive)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-3}
build=${2:-$root/build-asan}
tondel=$build/tondel
drive=$build/tondel-drive
[[ -x $tondel && -x $drive ]] || {
    echo "storm: no $tondel and $drive: build them first (see the header)" >&2
    exit 2
}
OUT=${OUT:-/tmp/tondel-storm-$$}
mkdir -p "$OUT"
source "$root/tests/e2e/lib/tmux.bash"

# The sanitizers write their reports to files of their own, one per process.
export ASAN_OPTIONS="log_path=$OUT/sanitizer:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="log_path=$OUT/sanitizer:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="log_path=$OUT/sanitizer"
recording=$WORK/recording.wav
socket=$XDG_RUNTIME_DIR/tondel/drive.sock
lock=$XDG_RUNTIME_DIR/tondel/drive.lock
problems=()
note() { echo "storm: $*" | tee -a "$OUT/summary"; }
event() { echo "$(date +%T.%N) $*" >>"$OUT/events"; }
problem() {
    problems+=("$*")
    note "PROBLEM: $*"
}

drive_pid() {
    local pid
    pid=$(cat "$lock" 2>/dev/null || true)
    [[ $pid =~ ^[0-9]+$ ]] && grep -qa tondel-drive "/proc/$pid/cmdline" 2>/dev/null &&
        echo "$pid"
    return 0
}
# A process's CPU time, user and system, in clock ticks (0 when it is gone).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

players=(one two)
for name in "${players[@]}"; do
    tm new-session -d -s "$name" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' --audio 'file:$recording' 2>$OUT/stderr-$name; \
         echo \"tondel status \$?\"; exec sleep 3600"
    PANE=$name
    wait_for "Tondel" 20
done

# The client that never reads: connected again whenever the drive dropped it or went.
python3 - "$socket" <<'PY' &
import os, select, socket, sys, time
path = sys.argv[1]
while True:
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        s.connect(path)
    except OSError:
        time.sleep(0.5)
        continue
    p = select.poll()
    p.register(s, select.POLLRDHUP | select.POLLHUP)
    while not p.poll(500):
        pass
    s.close()
PY
silent=$!

# The WAV file's size, watched: a size smaller than the one seen before is a cut.
(
    last=0
    while sleep 0.1; do
        size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
        ((size < last)) && echo "$(date +%T.%N) $last -> $size" | tee -a "$OUT/events" >>"$OUT/shrinks"
        last=$size
    done
) &
watcher=$!
trap 'kill "$silent" "$watcher" 2>/dev/null; cleanup' EXIT

keys=(p p p s a n n v f r t c l u m 1 2 3 i b Escape Escape Escape Enter)
panel=(status status eject close close "insert short" "insert demo" remove)
end=$((SECONDS + minutes * 60))
next_kill=$((SECONDS + 20))
next_stop=$((SECONDS + 30))
kills=0 stops=0 presses=0 commands=0 stopped="" resume=0
drive_ticks=0
declare -A seen_ticks=()
while ((SECONDS < end)); do
    for name in "${players[@]}"; do
        ((RANDOM % 2 == 0)) || continue
        tm send-keys -t "$name" "${keys[RANDOM % ${#keys[@]}]}"
        ((presses += 1))
    done
    if ((RANDOM % 3 == 0)); then
        # shellcheck disable=SC2086 # the command and its argument are two words
        timeout 10 "$drive" ${panel[RANDOM % ${#panel[@]}]} >>"$OUT/panel" 2>&1 ||
            (($? != 124)) || problem "a panel command hung for 10 s"
        ((commands += 1))
    fi
    pid=$(drive_pid)
    # The CPU time of every drive that ran, the last reading of each.
    [[ -n $pid ]] && seen_ticks[$pid]=$(ticks "$pid")
    # A stopped drive is let go on after a few seconds; keys and commands go on meanwhile.
    if [[ -n $stopped ]] && ((SECONDS >= resume)); then
        kill -CONT "$stopped" 2>/dev/null && event "SIGCONT $stopped"
        stopped=""
    elif [[ -n $pid && -z $stopped ]] && ((SECONDS >= next_kill)); then
        kill -9 "$pid" && ((kills += 1)) && event "SIGKILL $pid"
        next_kill=$((SECONDS + 15 + RANDOM % 15))
    elif [[ -n $pid && -z $stopped ]] && ((SECONDS >= next_stop)); then
        kill -STOP "$pid" && ((stops += 1)) && event "SIGSTOP $pid"
        stopped=$pid
        resume=$((SECONDS + 1 + RANDOM % 4))
        next_stop=$((SECONDS + 20 + RANDOM % 20))
    fi
    sleep "0.$((RANDOM % 3))5"
done
[[ -n $stopped ]] && kill -CONT "$stopped"
for pid in "${!seen_ticks[@]}"; do ((drive_ticks += seen_ticks[$pid])); done
note "$minutes min: $presses keys, $commands panel commands, $kills kills, $stops stops"

# No spin: the drives' CPU time over the storm, and the last one's once it stands idle.
hz=$(getconf CLK_TCK)
storm_ms=$((drive_ticks * 1000 / hz))
note "the drives used $storm_ms ms of CPU in $((minutes * 60)) s"
((storm_ms < minutes * 60 * 1000 / 4)) || problem "the drive used $storm_ms ms of CPU"
for name in "${players[@]}"; do tm send-keys -t "$name" s; done
timeout 10 "$drive" eject >/dev/null 2>&1 || true
sleep 2
pid=$(drive_pid)
if [[ -n $pid ]]; then
    before=$(ticks "$pid")
    sleep 3
    idle_ms=$((($(ticks "$pid") - before) * 1000 / hz))
    note "the drive used $idle_ms ms of CPU in 3 s standing idle"
    ((idle_ms < 300)) || problem "the idle drive used $idle_ms ms of CPU in 3 s"
    timeout 5 "$drive" status >>"$OUT/panel" 2>&1 || problem "the drive does not answer status"
else
    note "no drive runs at the end"
fi

# Nothing hung: each player ends on X. The keys sent before may still be waiting (a tray
# command lasts a second, and a full keyboard buffer drops keys), so X is sent again.
for name in "${players[@]}"; do
    PANE=$name
    deadline=$((SECONDS + 20))
    until screen | grep -q '^tondel status'; do
        # A window open takes its own keys: C closes Info, O the mixer.
        if ((SECONDS % 2 == 0)); then
            if screen | grep -qF -- "─ Info ─"; then
                tm send-keys -t "$name" c
            elif screen | grep -qF -- "─ SB mixer ─"; then
                tm send-keys -t "$name" o
            else
                tm send-keys -t "$name" x
            fi
        fi
        ((SECONDS < deadline)) || {
            problem "player $name did not end on X"
            screen >"$OUT/screen-$name"
            break
        }
        sleep 0.5
    done
    screen | grep '^tondel status' >>"$OUT/summary" || true
    note "player $name: ended $((SECONDS - deadline + 20)) s after the first X"
done
timeout 10 "$drive" off >/dev/null 2>&1 || true
sleep 1

# No recording cut short, no sanitizer report.
[[ -s $OUT/shrinks ]] && problem "the recording shrank: $(head -3 "$OUT/shrinks" | tr '\n' ';')"
note "the recording ends at $(stat -c %s "$recording" 2>/dev/null || echo 0) bytes"
reports=$(find "$OUT" -name 'sanitizer.*' | sort)
[[ -n $reports ]] && problem "sanitizer reports: $(echo "$reports" | tr '\n' ' ')"
cp "$XDG_RUNTIME_DIR/tondel/drive.log" "$OUT/drive.log" 2>/dev/null || true
note "panel commands the drive did not answer (stopped, killed or starting): \
$(grep -c "does not answer" "$OUT/panel" || true)"
note "clients dropped for not reading: $(grep -c "reads none of its notices" "$OUT/drive.log" || true)"
note "the drive's log: $(wc -l <"$OUT/drive.log" 2>/dev/null || echo 0) lines; all in $OUT"
if ((${#problems[@]} > 0)); then
    note "${#problems[@]} problem(s)"
    exit 1
fi
note "no problem found"
