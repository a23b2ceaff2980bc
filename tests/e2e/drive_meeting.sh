#!/usr/bin/env bash
# End to end in tmux and the shell: a player meeting a drive that runs already. An explicit
# --audio sends the running drive's sound to that output, the play going on (the WAV named
# grows); one that cannot open ends the player with one line and status 2 before the screen,
# the drive keeping its output. --disc ignored is said in the window title while it holds,
# and at exit. A drive of another version that plays is left playing, the player saying
# what to do (status 2); one that stands stopped is replaced at once.
# Usage: drive_meeting.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: drive_meeting.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
fake="$(dirname "$tondel")/tondel_fake_drive"
[[ -x "$fake" ]] || { echo "SKIP: no $fake"; exit 77; }
source "$(dirname "$0")/lib/tmux.bash"
older=""
trap '[[ -z "$older" ]] || kill "$older" 2>/dev/null || true; cleanup' EXIT

# A player in a pane of its own, in $WORK, with these arguments.
run() {
    PANE=$1
    shift
    tm new-session -d -s "$PANE" -x 80 -y 25 -c "$WORK" \
        "env TERM=tmux-256color '$tondel' $* 2>$WORK/stderr-$PANE; \
         echo \"tondel status \$?\"; exec sleep 600"
}
# The player ended at once with this one line on standard error and status 2.
refused_with() {
    expect_exit_status 2
    [[ "$(cat "$WORK/stderr-$PANE")" == "$1" ]] ||
        fail "standard error: '$(cat "$WORK/stderr-$PANE")', wanted '$1'"
}
wav_bytes() { stat -c %s "$WORK/out.wav"; }

run first --audio none
expect_at 5 51 "   Stop   "
tm send-keys -t first p
expect_at 5 51 " Playing  "
tm send-keys -t first x
expect_exit_status 0

# Asked for a WAV file (a path of the player's folder), the drive records from now on.
run second --audio file:out.wav
expect_at 5 51 " Playing  "
"$drive" status | grep -q "; sound to file; " || fail "status: $("$drive" status)"
sleep 0.5
before=$(wav_bytes)
sleep 1
after=$(wav_bytes)
((before > 44 && after - before > 100000)) || fail "the WAV does not grow: $before, then $after"
"$drive" status | grep -q "^disc demo, tray closed, door unlocked, playing track 1" ||
    fail "the play did not go on: $("$drive" status)"
tm send-keys -t second x
expect_exit_status 0

# An output that cannot open: one line, status 2, and the drive records on.
run third --audio "file:$WORK/no-folder/out.wav"
refused_with "tondel: audio output file: cannot write $WORK/no-folder/out.wav: No such file or directory"
"$drive" status | grep -q "; sound to file; " || fail "the drive's sound moved: $("$drive" status)"

# --disc: the disc in the drive is the user's; the title says so while the player runs.
run fourth --disc short
expect_at 5 51 " Playing  "
[[ "$(pane_flag pane_title)" == "tondel: --disc was ignored: the drive was running already"* ]] ||
    fail "the window title reads '$(pane_flag pane_title)'"
tm send-keys -t fourth x
expect_exit_status 0
grep -qF "tondel: --disc was ignored: the drive was running already" "$WORK/stderr-fourth" ||
    fail "no note at exit: $(cat "$WORK/stderr-fourth")"

"$drive" off
for _ in $(seq 50); do [[ -e "$XDG_RUNTIME_DIR/tondel/drive.sock" ]] || break; sleep 0.1; done

# A playing drive of a build from before versions: left playing, and the player says why.
"$fake" before playing &
older=$!
for _ in $(seq 50); do [[ -e "$XDG_RUNTIME_DIR/tondel/drive.sock" ]] && break; sleep 0.1; done
run fifth
refused_with "tondel: the running tondel-drive is of another version (it speaks an older protocol, this program 3) and plays: tondel-drive off ends it"
kill -0 "$older" || fail "the playing drive of another version was ended"
"$drive" off
wait "$older" || fail "the drive of another version did not end on off"

# A stopped one is told off and replaced at once: the player shows the fresh drive's disc.
"$fake" 1 stopped &
older=$!
for _ in $(seq 50); do [[ -e "$XDG_RUNTIME_DIR/tondel/drive.sock" ]] && break; sleep 0.1; done
run sixth
expect_at 5 51 "   Stop   "
wait "$older" || fail "the stopped drive of another version did not end"
"$drive" status | grep -q "^disc demo, tray closed" || fail "status: $("$drive" status)"
tm send-keys -t sixth x
expect_exit_status 0
echo "PASS"
