#!/usr/bin/env bash
# End to end in tmux and the shell: the drive in its own process. The drive a player starts
# is its child in a session of its own. Play, exit: the drive plays on and tondel says so;
# tondel-drive status shows the position advancing; a second tondel takes the play over;
# the panel's eject, insert and close show in the running player; a drive killed mid-play
# reads as not ready and a fresh one takes its place; off ends it, the player that started
# it leaves no zombie and starts none, and reaches the drive another player starts.
# Usage: drive_process.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: drive_process.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"

start() {
    PANE=$1
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' --audio none 2>$WORK/stderr-$PANE; \
         echo \"tondel status \$?\"; exec sleep 600"
}
status_time() { "$drive" status | grep -oE 'playing track [0-9]+ at [0-9:]+' || true; }

start first
expect_at 5 51 "   Stop   "
# The drive the player started is its child, spawned straight into a session of its own:
# the terminal's hang-up and ^C do not reach it.
player=$(pgrep -P "$(pane_flag pane_pid)" -x tondel) || fail "no player in the pane"
spawned=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
read -r parent session < <(ps -o ppid=,sid= -p "$spawned")
((parent == player)) || fail "the drive's parent is $parent, not the player $player"
((session == spawned && session != $(ps -o sid= -p "$player"))) ||
    fail "the drive is in session $session, the player in $(ps -o sid= -p "$player")"
tm send-keys -t first p
expect_at 5 51 " Playing  "
tm send-keys -t first x
expect_exit_status 0
grep -qxF "tondel: the drive is still playing: tondel-drive off stops it" "$WORK/stderr-first" ||
    fail "no word at exit that the drive plays on: $(cat "$WORK/stderr-first")"

before=$(status_time)
[[ "$before" =~ ^playing\ track\ 1\ at ]] || fail "status after exit: $("$drive" status)"
sleep 1.2
after=$(status_time)
[[ -n "$after" && "$after" != "$before" ]] || fail "the position stands still: $before, $after"

start second
expect_at 5 51 " Playing  "
expect_at 7 51 "Track Time"

# The sound is the drive's: a player with the default --audio loads no sound library.
PANE=probe
tm new-session -d -s probe -x 80 -y 25 "env TERM=tmux-256color '$tondel'; exec sleep 600"
expect_at 5 51 " Playing  "
probe=$(pgrep -P "$(pane_flag pane_pid)" -x tondel) || fail "no player in the probe pane"
! grep -qE 'libpulse|libasound' "/proc/$probe/maps" || fail "the player loaded a sound library"
tm kill-session -t probe
PANE=second

"$drive" eject
expect_at 5 51 "   Open   "
# The man page's way to change a disc: the disc the tray held comes out.
"$drive" insert short
"$drive" close
wait_for "Init" 5
expect_at 5 51 "   Stop   "
"$drive" status | grep -q "^disc short, tray closed" || fail "status: $("$drive" status)"

# A drive killed mid-play: not ready within a second, then a fresh drive from the player.
tm send-keys -t second p
expect_at 5 51 " Playing  "
pid=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
kill -9 "$pid"
killed=$EPOCHREALTIME
# Not ready (the door shown opening and the load tried again) until the fresh drive answers.
until [[ "$(row 5)" != *Playing* ]]; do
    ((${EPOCHREALTIME/./} - ${killed/./} < 5000000)) || fail "still playing after the kill"
    sleep 0.02
done
# Measured to the millisecond: SECONDS counts whole seconds, so a deadline of SECONDS + 1
# can run out at once. The player polls once a tick; the slack is for a loaded machine.
took_ms=$(((${EPOCHREALTIME/./} - ${killed/./}) / 1000))
((took_ms <= 2000)) || fail "the drive read as gone only after $took_ms ms"
expect_at 5 51 "   Stop   "
new=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
[[ "$new" != "$pid" ]] && kill -0 "$new" || fail "no fresh drive after the kill"
took_ms=$(((${EPOCHREALTIME/./} - ${killed/./}) / 1000))
((took_ms <= 5000)) || fail "the recovery took $took_ms ms"

# Off: the drive ends, the player shows it not ready and starts none; the door was unlocked.
tm send-keys -t second l
"$drive" off
expect_at 5 51 "   Init   "
# The player started that drive and runs on: it reaps it (a zombie still takes a kill -0).
for _ in $(seq 50); do kill -0 "$new" 2>/dev/null || break; sleep 0.1; done
kill -0 "$new" 2>/dev/null && fail "the drive did not end on off: $(ps -o pid,ppid,stat,cmd -p "$new")"
"$drive" status 2>/dev/null && fail "a drive answers after off"
[[ ! -e "$XDG_RUNTIME_DIR/tondel/drive.sock" ]] || fail "the socket outlived the drive"
grep -q "door unlocked on the way out" "$XDG_RUNTIME_DIR/tondel/drive.log" ||
    fail "the door was not unlocked: $(cat "$XDG_RUNTIME_DIR/tondel/drive.log")"
expect_at 5 51 " No Disc! "
# A drive another player starts is reached again: the player loads its disc.
start third
expect_at 5 51 "   Stop   "
PANE=second
expect_at 5 51 "   Stop   "
tm send-keys -t second p
expect_at 5 51 " Playing  "
tm send-keys -t second x
expect_exit_status 0
echo "PASS"
