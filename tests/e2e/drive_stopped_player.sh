#!/usr/bin/env bash
# End to end in tmux: a player stopped with SIGSTOP while the drive's state keeps changing
# (the panel's eject and close, over and over). Its queue of notices fills; the drive must
# neither wait on it nor hold up the others: every panel command is answered, the active
# player goes on answering its keys, and the stopped one is dropped. Once let go on, it
# connects again, and its keys reach the drive.
# Usage: drive_stopped_player.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: drive_stopped_player.sh path/to/tondel}
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"

start() {
    PANE=$1
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color '$tondel' --audio none 2>$WORK/stderr-$PANE; \
         echo \"tondel status \$?\"; exec sleep 600"
    expect_at 5 51 "   Stop   "
}

start stopped
stopped=$(pgrep -P "$(pane_flag pane_pid)" -x tondel) || fail "no player in the pane"
kill -STOP "$stopped"
start active

# More changes than a stopped player's queue holds (some 280 notices, 140 rounds).
rounds() {  # first last: eject and close in each round, the ms they took in all on stdout
    local began=$EPOCHREALTIME round
    for round in $(seq "$1" "$2"); do
        "$drive" eject 2>>"$WORK/panel" || fail "eject $round: $(cat "$WORK/panel")"
        "$drive" close 2>>"$WORK/panel" || fail "close $round: $(cat "$WORK/panel")"
    done
    echo $(((${EPOCHREALTIME/./} - ${began/./}) / 1000))
}
first_ms=$(rounds 1 20)
rounds 21 150 >/dev/null
last_ms=$(rounds 151 200)
# A command takes a few ms (more in a sanitizer build, for the start of the program alike in
# both stretches); a drive that waits on the stopped player takes 250 ms more for each command
# past the queue's end, as all of the last 100 are.
((last_ms / 100 < first_ms / 40 + 100)) ||
    fail "past the queue's end a panel command took $((last_ms / 100)) ms, before it $((first_ms / 40)) ms"
log=$XDG_RUNTIME_DIR/tondel/drive.log
grep -q "dropped a client that reads none of its notices" "$log" ||
    fail "the stopped player was not dropped: $(cat "$log")"

# The active player answers at once: the disc loads, and L locks the door.
expect_at 5 51 "   Stop   "
tm send-keys -t active L
wait_for "UnLock" 3
"$drive" status | grep -q "door locked" || fail "status: $("$drive" status)"
"$drive" eject 2>/dev/null && fail "eject through the locked door was taken"

# Let go on, the stopped player reads what was queued, finds itself dropped, and connects
# again: its play starts on the drive.
# Its first look finds the connection gone, and it loads the disc anew once connected
# (a key pressed meanwhile meets a drive that is not ready, as during any load): P is
# pressed until it plays, within a few seconds.
kill -CONT "$stopped"
PANE=stopped
status_shown() {
    local line
    line=$(row 5)
    echo "${line:51:10}"
}
for try in $(seq 10); do
    tm send-keys -t stopped p
    deadline=$((SECONDS + 1))
    until [[ "$(status_shown)" == " Playing  " ]] || ((SECONDS > deadline)); do sleep 0.1; done
    [[ "$(status_shown)" == " Playing  " ]] && break
    ((try < 10)) || fail "the let-go player never played"
done
"$drive" status | grep -q "playing track 1" || fail "status after p: $("$drive" status)"
"$drive" off
echo "PASS"
