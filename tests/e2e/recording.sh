#!/usr/bin/env bash
# End to end in tmux and the shell: a recording with --audio file:PATH is not lost. A second
# player given the same path leaves the drive's recording as it is; a drive killed while it
# records is followed by one that records on after what the file holds; a file that is no
# recording of Tondel's, or a FIFO, ends tondel at once with one line and is left as it is;
# and where the test may mount a small tmpfs, a disk that fills is said by tondel-drive
# status and at the player's exit (a drive's or the player's own) while the play goes on.
# Usage: recording.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: recording.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"
full_mounted=""
trap 'tm kill-server 2>/dev/null; stop_drives; [[ -z $full_mounted ]] || umount -l "$WORK/full"; cleanup' EXIT

start() {  # pane, tondel's arguments
    PANE=$1
    shift
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' $* 2>$WORK/stderr-$PANE; \
         echo \"tondel status \$?\"; exec sleep 600"
}
size() { stat -c %s "$1"; }
# How many samples are not zero from $2 to $3 tenths of a second into the recording $1.
sounding() {
    od -An -v -t d2 -j $((44 + $2 * 17640)) -N $((($3 - $2) * 17640)) "$1" |
        awk '{ for (i = 1; i <= NF; i++) if ($i != 0) n++ } END { print n + 0 }'
}
# The first second (past the stream's 50 ms lead-in) is the tone of track 1, not zeros.
first_second_sounds() {
    local n
    n=$(sounding "$rec" 1 10)
    ((n > 70000)) || fail "$1: the recording's first second holds $n samples that are not 0"
}
data_size() { od -An -t u4 -j 40 -N 4 "$1" | tr -d ' '; }

rec=$WORK/rec.wav
start first "--audio file:$rec"
expect_at 5 51 "   Stop   "
tm send-keys -t first p
expect_at 5 51 " Playing  "
sleep 2
first_second_sounds "recorded"

# A second player with the same path: the drive goes on recording into the same file.
before=$(size "$rec")
start second "--audio file:$rec"
expect_at 5 51 " Playing  "
sleep 0.5
first_second_sounds "after a second player"
(($(size "$rec") > before)) || fail "the recording was cut short by a second player"

# The drive is killed while it records; the player starts a fresh one, which records on.
pid=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
kill -9 "$pid"
wait_for "Open" 5
expect_at 5 51 "   Stop   "
killed_at=$(size "$rec")
tm send-keys -t second p
expect_at 5 51 " Playing  "
sleep 1.5
"$drive" off
# The player shows the door opening, then the load tried again, then no disc: the last stays.
expect_at 5 51 " No Disc! "
((killed_at > 44 + 176400)) || fail "only $killed_at bytes were recorded before the kill"
(($(size "$rec") > killed_at + 176400)) ||
    fail "the fresh drive did not record on after the killed one's $killed_at bytes"
first_second_sounds "after the drive was killed"
(($(data_size "$rec") == $(size "$rec") - 44)) ||
    fail "the header holds $(data_size "$rec") sample bytes of $(($(size "$rec") - 44))"
tm send-keys -t second x
expect_exit_status 0

# What is no recording of ours ends tondel before its screen, with one line, untouched.
refused() {  # path, reason
    tm kill-session -t refused 2>/dev/null || true
    start refused "--audio file:$1"
    expect_exit_status 2
    screen | grep -qF "Tondel" && fail "the player window was drawn for $1"
    [[ "$(cat "$WORK/stderr-refused")" == "tondel: audio output file: cannot write $1: $2" ]] ||
        fail "for $1: $(cat "$WORK/stderr-refused")"
}
printf 'call the plumber\n' >"$WORK/notes.txt"
refused "$WORK/notes.txt" \
    "it is no WAV file of Tondel's (44,100 Hz 16-bit stereo), and is left as it is"
[[ "$(cat "$WORK/notes.txt")" == "call the plumber" ]] || fail "notes.txt was changed"
mkfifo "$WORK/fifo"
began=$SECONDS
refused "$WORK/fifo" "it is a FIFO, not a regular file"
((SECONDS - began <= 3)) || fail "a FIFO held tondel for $((SECONDS - began)) s"

# A disk that fills while the drive records: said by the status and at exit; the play goes on.
mkdir -p "$WORK/full"
if mount -t tmpfs -o size=64k tmpfs "$WORK/full" 2>/dev/null; then
    full_mounted=yes
    start full "--audio file:$WORK/full/rec.wav"
    expect_at 5 51 "   Stop   "
    tm send-keys -t full p
    expect_at 5 51 " Playing  "
    why="cannot write $WORK/full/rec.wav: No space left on device"
    deadline=$((SECONDS + 5))
    until "$drive" status | grep -qF "sound to file, which failed: $why"; do
        ((SECONDS < deadline)) || fail "the status after the disk filled: $("$drive" status)"
        sleep 0.2
    done
    "$drive" status | grep -q "playing track 1 at" || fail "the play stopped: $("$drive" status)"
    tm send-keys -t full x
    expect_exit_status 0
    grep -qxF "tondel: audio output file failed while the drive played: $why" "$WORK/stderr-full" ||
        fail "no word of the failed recording at exit: $(cat "$WORK/stderr-full")"
    "$drive" off
    # The drive inside the player: its exit says the same of a recording that could not begin.
    start builtin "--cdrom builtin --audio file:$WORK/full/more.wav"
    expect_at 5 51 "   Stop   "
    tm send-keys -t builtin p
    expect_at 5 51 " Playing  "
    sleep 0.5
    tm send-keys -t builtin x
    expect_exit_status 0
    grep -qxF "tondel: audio output file failed while the drive played: cannot write \
$WORK/full/more.wav: No space left on device" "$WORK/stderr-builtin" ||
        fail "no word at exit from the drive inside the player: $(cat "$WORK/stderr-builtin")"
else
    echo "SKIP (in part): no tmpfs can be mounted here, the full disk is not tried"
fi
echo "PASS"
