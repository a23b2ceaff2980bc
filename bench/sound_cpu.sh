#!/usr/bin/env bash
# What tondel costs while it plays with sound, beside the same program without and beside two
# other players, all at once in one run. Each case gets a runtime folder of its own, and each
# case that plays into a sound server a private PulseAudio of its own with a null sink, so a
# server's cost is its one client's:
#   pulse    tondel --audio pulse (the drive in its own process: player + tondel-drive)
#   pipewire the same into a private PipeWire (pipewire, WirePlumber on a session bus of its
#            own, pipewire-pulse), as a Debian 12 desktop serves the PulseAudio protocol;
#            its server is those three processes together
#   builtin  tondel --cdrom builtin --audio pulse (the drive and its sound in the player)
#   none     tondel --audio none
#   file     tondel --audio file:PATH (the same audio thread and mixing into a WAV file)
#   old      a second tondel (e.g. the build before a change) with --audio pulse
#   cmus     cmus playing a WAV of the same length and format, when installed
#   cmus-pipewire  cmus playing that WAV into a private PipeWire of its own, as pipewire
#   mpv      mpv playing that WAV, when installed
# The tondel cases play the demo disc in Disc Time in tmux panes (80x25, TERM=tmux-256color).
# Over N seconds (default 30) each case's CPU time, all threads of all its processes, is
# read from /proc/PID/task/*/schedstat, and its wake-ups (voluntary + involuntary context
# switches) from /proc/PID/task/*/status; the case's sound server is shown beside it. With
# THREADS=1 every thread is listed as well. With PHASE=paused or PHASE=stopped every player
# is paused (stopped) 1 s before the window instead: what an idle player and its server cost.
# A case "image" plays a CUE/BIN image of the same sound as the demo disc's first track.
# CASES="pipewire cmus-pipewire" (say) runs only the cases named.
# Usage: bash bench/sound_cpu.sh [path/to/tondel] [seconds] [path/to/other/tondel]
set -euo pipefail

TONDEL=$(realpath "${1:-build/tondel}")
SECONDS_PLAYED=${2:-30}
OLD=${3:+$(realpath "$3")}
source "$(dirname "$0")/../tests/e2e/lib/tmux.bash"
source "$(dirname "$0")/../tests/e2e/lib/sound.bash"
need_sound_tools

PHASE=${PHASE:-playing}
cases=(pulse builtin image none file)
command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null && cases+=(pipewire)
[[ -n $OLD ]] && cases+=(old)
command -v cmus >/dev/null && cases+=(cmus)
[[ " ${cases[*]} " == *" pipewire "* ]] && command -v cmus >/dev/null && cases+=(cmus-pipewire)
command -v mpv >/dev/null && cases+=(mpv)
[[ -n ${CASES:-} ]] && read -ra cases <<<"$CASES"
declare -A server_pid
# The players go first: a player whose drive has gone starts another.
stop_all() {
    local pid
    tm kill-server 2>/dev/null || true
    for c in "${cases[@]}"; do
        pid=$(cat "$WORK/$c/pid" 2>/dev/null || true)
        for _ in $(seq 40); do
            [[ -n $pid && -e /proc/$pid ]] || break
            sleep 0.05
        done
    done
    for pid in ${server_pid[@]+${server_pid[@]}}; do kill "$pid" 2>/dev/null || true; done
    for c in "${cases[@]}"; do XDG_RUNTIME_DIR=$WORK/$c/run stop_drives; done
    for pid in ${bus_pids:-}; do kill "$pid" 2>/dev/null || true; done
    cleanup
}
trap stop_all EXIT

# A case's environment: its runtime folder and home, and its own server when it needs one.
case_env() { echo "XDG_RUNTIME_DIR=$WORK/$1/run HOME=$WORK/$1/home TERM=tmux-256color"; }
needs_server() { [[ $1 != none && $1 != file ]]; }
# PipeWire's three processes; the session bus WirePlumber needs is not counted.
start_pipewire() {
    local dir=$WORK/$1 deadline=$((SECONDS + 10)) bus
    dbus-daemon --session --nofork --print-address=3 3>"$dir/bus" >/dev/null 2>&1 &
    bus_pids+=" $!"
    until [[ -s $dir/bus ]]; do
        ((SECONDS < deadline)) || fail "no session bus for $1"
        sleep 0.1
    done
    bus=DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
    env $(case_env "$1") "$bus" pipewire >"$dir/pipewire.log" 2>&1 &
    server_pid[$1]=$!
    until [[ -S $dir/run/pipewire-0 ]]; do
        ((SECONDS < deadline)) || fail "pipewire of $1 did not start"
        sleep 0.1
    done
    env $(case_env "$1") "$bus" wireplumber >"$dir/wireplumber.log" 2>&1 &
    server_pid[$1]+=" $!"
    env $(case_env "$1") "$bus" pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
    server_pid[$1]+=" $!"
    until env $(case_env "$1") pactl info >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "pipewire-pulse of $1 did not start"
        sleep 0.1
    done
    env $(case_env "$1") pactl load-module module-null-sink sink_name=tondel_test rate=44100 \
        channels=2 >/dev/null
    env $(case_env "$1") pactl set-default-sink tondel_test
}
# The same tone as a disc image, for the image case.
sox -n -r 44100 -b 16 -c 2 -t raw -e signed -L "$WORK/image.bin" synth 600 sine 220 sine 275 gain -12
printf 'FILE "image.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$WORK/image.cue"
start_server() {
    [[ $1 == *pipewire ]] && { start_pipewire "$1"; return; }
    local dir=$WORK/$1 deadline=$((SECONDS + 10))
    env $(case_env "$1") pulseaudio --daemonize=no --exit-idle-time=-1 -n \
        --log-target="file:$dir/pa.log" -L module-native-protocol-unix \
        -L "module-null-sink sink_name=tondel_test rate=44100 channels=2" &
    server_pid[$1]=$!
    until env $(case_env "$1") pactl info >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "the sound server of $1 did not start"
        sleep 0.1
    done
}

for c in "${cases[@]}"; do
    mkdir -p -m 700 "$WORK/$c/run" "$WORK/$c/home/.config/cmus"
    needs_server "$c" && start_server "$c"
done
# The peers play 10 minutes of a tone like the demo disc's first track: 16-bit stereo at
# 44,100 Hz, -12 dBFS; cmus repeats it and plays through PulseAudio.
has_case() { [[ " ${cases[*]} " == *" $1 "* ]]; }
if has_case cmus || has_case cmus-pipewire || has_case mpv; then
    sox -n -r 44100 -b 16 -c 2 "$WORK/tone.wav" synth 600 sine 220 sine 275 gain -12
fi
for c in cmus cmus-pipewire; do
    has_case $c || continue
    printf 'set output_plugin=pulse\nset repeat_current=true\n' >"$WORK/$c/home/.config/cmus/rc"
done

# Each pane's shell records its PID and then becomes the player.
declare -A command=(
    [pulse]="$TONDEL --audio pulse --disc demo"
    [pipewire]="$TONDEL --audio pulse --disc demo"
    [builtin]="$TONDEL --cdrom builtin --audio pulse --disc demo"
    [image]="$TONDEL --audio pulse --disc $WORK/image.cue"
    [none]="$TONDEL --audio none --disc demo"
    [file]="$TONDEL --audio file:$WORK/out.wav --disc demo"
    [old]="$OLD --audio pulse --disc demo"
    [cmus]="cmus"
    [cmus-pipewire]="cmus"
    [mpv]="mpv --no-video --loop=inf --ao=pulse --input-ipc-server=$WORK/mpv.sock $WORK/tone.wav"
)
for c in "${cases[@]}"; do
    tm new-session -d -s "$c" -x 80 -y 25 \
        "env $(case_env "$c") sh -c 'echo \$\$ >$WORK/$c/pid; exec ${command[$c]}'"
done
for PANE in "${cases[@]}"; do
    case $PANE in
    cmus | cmus-pipewire)
        # Without a session bus cmus stops at start-up until a key is pressed.
        sleep 1
        screen | grep -qF "Press <enter>" && tm send-keys -t "$PANE" Enter
        env $(case_env "$PANE") timeout 5 cmus-remote -f "$WORK/tone.wav" ||
            fail "cmus does not answer"
        ;;
    mpv) ;;
    *)
        wait_for "Stop"
        tm send-keys -t "$PANE" p
        wait_for "Playing"
        for _ in 1 2 3; do
            tm send-keys -t "$PANE" t
            sleep 0.3
        done
        wait_for "Disc Time"
        ;;
    esac
done
sleep 2 # let the key presses and the streams' start settle
if [[ $PHASE != playing ]]; then
    for c in "${cases[@]}"; do
        case $c in
        cmus | cmus-pipewire)
            env $(case_env "$c") cmus-remote "$([[ $PHASE == paused ]] && echo -u || echo -s)"
            ;;
        mpv)
            # mpv has no stop that keeps its stream: both are its pause.
            echo '{"command": ["set_property", "pause", true]}' |
                socat - "UNIX-CONNECT:$WORK/mpv.sock" >/dev/null 2>&1 ||
                tm send-keys -t mpv space
            ;;
        *) tm send-keys -t "$c" "$([[ $PHASE == paused ]] && echo a || echo s)" ;;
        esac
    done
    sleep 1
fi

# A case's processes: the player, and for a drive in its own process the drive.
pids_of() {
    cat "$WORK/$1/pid"
    local lock=$WORK/$1/run/tondel/drive.lock
    [[ -f $lock ]] && cat "$lock"
    return 0
}
# One line per thread: "PID/TID COMM CPU-NS SWITCHES".
threads() {
    local pid task
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*; do
            awk -v id="$pid/${task##*/}" -v comm="$(tr ' ' _ <"$task/comm")" \
                'NR == FNR { ns = $1; next }
                 /^(non)?voluntary_ctxt_switches/ { sw += $2 }
                 END { print id, comm, ns, sw }' "$task/schedstat" "$task/status"
        done
    done
}
declare -A procs
for c in "${cases[@]}"; do
    procs[$c]="$(pids_of "$c" | tr '\n' ' ')"
    threads ${procs[$c]} >"$WORK/$c/before"
    needs_server "$c" && threads ${server_pid[$c]} >"$WORK/$c/server.before"
done
sleep "$SECONDS_PLAYED"
for c in "${cases[@]}"; do
    threads ${procs[$c]} >"$WORK/$c/after"
    needs_server "$c" && threads ${server_pid[$c]} >"$WORK/$c/server.after"
done

# Sums (and with THREADS=1 lists) the threads present at both readings.
report() {
    awk -v name="$1" -v s="$SECONDS_PLAYED" -v each="${THREADS:-0}" '
        NR == FNR { ns[$1] = $3; sw[$1] = $4; next }
        $1 in ns {
            dns = $3 - ns[$1]; dsw = $4 - sw[$1]; tns += dns; tsw += dsw
            if (each) lines = lines sprintf("    %-22s %-16s %7.3f %% %7.1f wake-ups/s\n",
                                            $1, $2, 100 * dns / (s * 1e9), dsw / s)
        }
        END { printf "%-26s %7.3f %% of one core %8.1f wake-ups/s\n%s",
                     name, 100 * tns / (s * 1e9), tsw / s, lines }' "$2" "$3"
}
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), ${SECONDS_PLAYED} s $PHASE"
for c in "${cases[@]}"; do
    report "$c" "$WORK/$c/before" "$WORK/$c/after"
    needs_server "$c" && report "  its sound server" "$WORK/$c/server.before" "$WORK/$c/server.after"
done
for PANE in "${cases[@]}"; do
    case $PANE in
    cmus | cmus-pipewire | mpv) ;;
    *)
        [[ $PHASE != playing ]] || screen | grep -qF "Playing" || fail "the play of case $PANE stopped"
        tm send-keys -t "$PANE" x
        ;;
    esac
done
