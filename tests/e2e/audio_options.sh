#!/usr/bin/env bash
# End to end in tmux: the --audio option when no sound can be had. An explicit back end that
# cannot open ends tondel before the screen is taken, with one line naming it and why, and
# status 2 (a sound server that is stopped, within about 2 s); --audio none and auto with no
# server or card reachable play as before, with no message of ALSA's or the sound server's
# on the screen.
# Usage: audio_options.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: audio_options.sh path/to/tondel}
source "$(dirname "$0")/lib/tmux.bash"

# No sound server answers and none is started on demand.
export PULSE_SERVER="unix:$WORK/no-server/native"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# Each run in a session of its own (the server would go with the last one). The drive runs
# inside the player, so that its sound output is the player's own and the exit says nothing.
runs=0
start() {
    local previous=$PANE
    PANE=run$((++runs))
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color ${RUN_ENV:-} '$tondel' --cdrom builtin $* 2>$WORK/stderr; \
         echo \"tondel status \$?\"; exec sleep 600"
    tm kill-session -t "$previous" 2>/dev/null || true
}

# An explicit back end that cannot open: one line, status 2, the player never drawn.
refused() {
    local expected=$1
    shift
    start "$@"
    expect_exit_status 2
    screen | grep -qF "Tondel" && fail "the player window was drawn for $*"
    [[ "$(wc -l <"$WORK/stderr")" == 1 ]] || fail "not one line for $*: $(cat "$WORK/stderr")"
    grep -qxF -- "$expected" "$WORK/stderr" ||
        fail "for $* the message was '$(cat "$WORK/stderr")', not '$expected'"
}
refused "tondel: audio output pulse: cannot reach the sound server: Connection refused" \
    --audio pulse
refused "tondel: audio output file: cannot write $WORK/no-dir/out.wav: No such file or directory" \
    "--audio file:$WORK/no-dir/out.wav"

# Ways a CD drive plays, given with no CD drive: refused at once with the reason and where
# help is, status 2, and no drive started.
for args in "--play analog" "--read paranoia --cdrom builtin"; do
    set +e
    "$tondel" $args 2>"$WORK/stderr" </dev/null
    status=$?
    set -e
    ((status == 2)) || fail "tondel $args ended with status $status"
    way=$(cut -d' ' -f1-2 <<<"$args")
    [[ "$(head -1 "$WORK/stderr")" == "tondel: $way needs a CD drive: --cdrom DEVICE or auto" ]] &&
        [[ "$(sed -n '2,$p' "$WORK/stderr")" == "Try 'tondel --help'." ]] ||
        fail "for $args: $(cat "$WORK/stderr")"
    [[ ! -e "$XDG_RUNTIME_DIR/tondel/drive.lock" ]] || fail "a drive was started for $args"
done

# Plays as before: the play starts, its time moves, and Exit ends with status 0.
plays() {
    start "$@"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
    local first
    first=$(row 6)
    sleep 2.2
    [[ "$(row 6)" != "$first" ]] || fail "the time stands still with $*"
    tm send-keys -t "$PANE" x
    expect_exit_status 0
    [[ ! -s "$WORK/stderr" ]] || fail "with $* something was written: $(cat "$WORK/stderr")"
    screen | grep -qiE "alsa|pulse" && fail "a sound library wrote on the screen with $*"
    return 0
}
plays --audio none
plays --audio auto
plays

# The sound libraries are loaded when sound is opened: one that cannot be loaded (here a
# file that is no library, found first on the library path) is named for --audio pulse, and
# auto plays without sound.
mkdir -p "$WORK/broken"
: >"$WORK/broken/libpulse.so.0"
: >"$WORK/broken/libasound.so.2"
RUN_ENV="LD_LIBRARY_PATH=$WORK/broken"
start --audio pulse
expect_exit_status 2
grep -qF "tondel: audio output pulse: the PulseAudio library (libpulse.so.0) cannot be loaded (" \
    "$WORK/stderr" || fail "for a library that cannot be loaded: $(cat "$WORK/stderr")"
plays --audio auto
RUN_ENV=""

# A sound server that is there but does not answer (stopped, as a hung one): --audio pulse
# ends within about 2 s with one line, not after the library's own time-outs.
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
    source "$(dirname "$0")/lib/sound.bash"
    trap 'kill -CONT "${PULSE_PID:-0}" 2>/dev/null; pulse_stop; cleanup' EXIT
    pulse_start
    kill -STOP "$PULSE_PID"
    began=$EPOCHREALTIME
    RUN_ENV="XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' HOME='$HOME'"
    refused "tondel: audio output pulse: the sound server does not answer (waited 2 s)" \
        --audio pulse
    took_ms=$(((${EPOCHREALTIME/./} - ${began/./}) / 1000))
    ((took_ms < 4000)) || fail "a stopped sound server held tondel for $took_ms ms"
    kill -CONT "$PULSE_PID"
else
    echo "SKIP (in part): pulseaudio is not installed, the stopped server is not tried"
fi
echo "PASS"
