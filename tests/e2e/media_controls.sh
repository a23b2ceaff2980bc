#!/usr/bin/env bash
# End to end in tmux on a private session bus: the drive's media controls driven with
# playerctl. With a player running, every button acts as the player's own key (its screen
# follows: status, track, time, mixer gauges), a pause in Repeat mode stays paused, and the
# metadata carries the sheet's titles. The drive's panel has the same buttons. With the
# player gone the drive acts alone; with no session bus everything else works.
# Usage: media_controls.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: media_controls.sh path/to/tondel}")
drive="$(dirname "$tondel")/tondel-drive"
for tool in playerctl dbus-daemon dbus-monitor; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
"$tondel" --version | grep -q "media controls" || {
    echo "SKIP: built without libsystemd"
    exit 77
}
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"
source "$(dirname "$0")/lib/drive_status.bash"

start_session_bus
pc() { timeout 5 playerctl -p tondel "$@"; }

# Two tracks of 70 s and 20 s; a title with a Latin-1 byte, which is no UTF-8.
truncate -s $((90 * 75 * 2352)) "$WORK/album.bin"
printf '%s\n' 'PERFORMER "The Testers"' 'TITLE "Made Here"' 'FILE "album.bin" BINARY' \
    '  TRACK 01 AUDIO' '    TITLE "First Song"' '    INDEX 01 00:00:00' \
    '  TRACK 02 AUDIO' $'    TITLE "Caf\xe9"' '    PERFORMER "Guest"' '    INDEX 01 01:10:00' \
    >"$WORK/album.cue"

tm new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color BLASTER='A220 I5 D1 T4' \
     DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' \
     '$tondel' --audio none --disc album.cue; echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "

# Waits until playerctl's answer to the arguments reads the text.
expect_pc() {
    local want=$1 got="" deadline=$((SECONDS + 5))
    shift
    while ((SECONDS < deadline)); do
        got=$(pc "$@" 2>&1 || true)
        [[ "$got" == "$want" ]] && return 0
        sleep 0.05
    done
    fail "playerctl $* reads '$got', not '$want'"
}
expect_pc Stopped status
pc --follow status >"$WORK/follow" 2>&1 &
follow_pid=$!
deadline=$((SECONDS + 5))
until grep -q Stopped "$WORK/follow"; do
    ((SECONDS < deadline)) || fail "--follow status printed nothing"
    sleep 0.05
done

# Waits until --follow status has printed the status last.
expect_follow() {
    local deadline=$((SECONDS + 5))
    until [[ "$(tail -1 "$WORK/follow")" == "$1" ]]; do
        ((SECONDS < deadline)) || fail "--follow status last printed '$(tail -1 "$WORK/follow")'"
        sleep 0.05
    done
}

# The player's own keys: the bus's status follows them.
tm send-keys -t e2e p
expect_pc Playing status
expect_follow Playing
tm send-keys -t e2e a
expect_pc Paused status
expect_follow Paused
tm send-keys -t e2e s
expect_pc Stopped status
expect_follow Stopped

# The bus's buttons show on the player's screen.
pc play
expect_at 5 51 " Playing  "
expect_pc Playing status
expect_follow Playing
pc pause
expect_at 5 51 "  Pause   "
expect_follow Paused
pc play-pause
expect_at 5 51 " Playing  "
expect_follow Playing
pc play-pause
expect_at 5 51 "  Pause   "
expect_follow Paused
pc play
expect_at 5 51 " Playing  "
expect_follow Playing
pc next
expect_digits_track() {
    local deadline=$((SECONDS + 5))
    until [[ "$(track_shown)" == "$1" ]]; do
        ((SECONDS < deadline)) || fail "the track reads $(track_shown), not $1"
        sleep 0.05
    done
}
expect_digits_track 02
expect_pc 2 metadata xesam:trackNumber
# Track 2's title had a Latin-1 byte: it reaches the bus as UTF-8, and the bus stays.
expect_pc "Café" metadata xesam:title
expect_pc Guest metadata xesam:artist
pc previous
expect_digits_track 01
expect_pc "First Song" metadata xesam:title
expect_pc "The Testers" metadata xesam:artist
expect_pc "Made Here" metadata xesam:album
expect_pc 70000000 metadata mpris:length
expect_pc 1 metadata xesam:trackNumber

# The position counts on with the screen, and a jump shows there.
first=$(pc position)
sleep 1.5
second=$(pc position)
awk -v a="$first" -v b="$second" 'BEGIN { exit !(b - a > 1.0 && b - a < 2.5) }' ||
    fail "the position went from $first to $second in 1.5 s"
dbus-monitor --session "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'" \
    >"$WORK/seeked" 2>&1 &
monitor_pid=$!
sleep 0.3
pc position 60
deadline=$((SECONDS + 5))
until [[ "$(time_shown)" =~ ^01:0[0-2]$ ]]; do
    ((SECONDS < deadline)) || fail "after position 60 the time reads $(time_shown)"
    sleep 0.05
done
at=$(pc position)
awk -v p="$at" 'BEGIN { exit !(p >= 60 && p < 63) }' || fail "position after the jump: $at"
# The jump is told as Seeked, with the new position in microseconds.
deadline=$((SECONDS + 5))
until grep -q "int64 60[0-9]\{6\}" "$WORK/seeked"; do
    ((SECONDS < deadline)) || fail "no Seeked to 60 s: $(cat "$WORK/seeked")"
    sleep 0.05
done
kill "$monitor_pid"

pc stop
expect_at 5 51 "   Stop   "
expect_pc Stopped status
expect_follow Stopped

# The play mode shows on the bus: Shuffle three steps on from Normal, then Repeat, which
# loops the disc ("Playlist"); the bus cannot set it.
expect_pc None loop
expect_pc Off shuffle
for _ in 1 2 3; do tm send-keys -t e2e m; sleep 0.3; done
expect_at 6 51 " Shuffle  "
expect_pc On shuffle
tm send-keys -t e2e m
expect_at 6 51 "  Repeat  "
expect_pc Playlist loop
expect_pc Off shuffle
pc loop None 2>/dev/null && fail "the bus set the play mode"
# In Repeat mode a pause stays a pause.
pc play
expect_at 5 51 " Playing  "
pc pause
expect_at 5 51 "  Pause   "
sleep 2
expect_at 5 51 "  Pause   "
expect_pc Paused status
"$drive" status | grep -q "paused track 1" || fail "status: $("$drive" status)"
pc stop
expect_at 5 51 "   Stop   "
tm send-keys -t e2e m
expect_at 6 51 "  Normal  "
expect_pc None loop

# The volume is the mixer's master level: 0.4 is 6 of 15, 40 % on both master gauges, and
# the open mixer window draws a level set from the bus; a step in the window reaches it.
pc volume 0.4
tm send-keys -t e2e b
expect_at 10 54 " 40%"
expect_at 11 54 " 40%"
pc volume 0.6
expect_at 10 54 " 60%"
expect_at 11 54 " 60%"
tm send-keys -t e2e Right
expect_pc 0.666667 volume
tm send-keys -t e2e o
expect_at 5 51 "   Stop   "

# The drive's panel has the same buttons, the player's keys too.
"$drive" play
expect_at 5 51 " Playing  "
"$drive" seek +15
deadline=$((SECONDS + 5))
until [[ "$(time_shown)" =~ ^00:1[5-8]$ ]]; do
    ((SECONDS < deadline)) || fail "after seek +15 the time reads $(time_shown)"
    sleep 0.05
done
"$drive" pause
expect_at 5 51 "  Pause   "
"$drive" play
expect_at 5 51 " Playing  "
"$drive" next
expect_digits_track 02
"$drive" next 2>"$WORK/refused" && fail "next from the last track was taken"
grep -q "next: track 2 is the last" "$WORK/refused" || fail "next refused: $(cat "$WORK/refused")"
"$drive" previous
expect_digits_track 01
"$drive" stop
expect_at 5 51 "   Stop   "
"$drive" play 2
expect_digits_track 02
expect_at 5 51 " Playing  "
"$drive" stop
expect_at 5 51 "   Stop   "

kill "$follow_pid" 2>/dev/null || true
wait "$follow_pid" 2>/dev/null || true
# Each change printed once, as it came: a next or previous track (a stop and a play to the
# player) is no pause.
want=$'Stopped\nPlaying\nPaused\nStopped\nPlaying\nPaused\nPlaying\nPaused\nPlaying\nStopped'
[[ "$(head -10 "$WORK/follow")" == "$want" ]] || fail "--follow printed: $(cat "$WORK/follow")"

# With the player gone, the drive acts alone.
tm send-keys -t e2e x
expect_exit_status 0
pc play
expect_pc Playing status
"$drive" status | grep -q "playing track 1" || fail "status after play: $("$drive" status)"
pc pause
expect_pc Paused status
"$drive" status | grep -q "paused track 1" || fail "status after pause: $("$drive" status)"
pc play
pc next
expect_pc 2 metadata xesam:trackNumber
"$drive" status | grep -q "playing track 2" || fail "status after next: $("$drive" status)"
"$drive" seek 5
"$drive" status | grep -q "playing track 2 at 00:0[5-7]" || fail "status after seek: $("$drive" status)"
"$drive" status | grep -q "media controls on the session bus" || fail "status: $("$drive" status)"
"$drive" off

# No session bus: the drive says so, and the player and the panel work as before. A bus
# that comes later is found when the drive is next asked something.
kill "$bus_pid"
wait "$bus_pid" 2>/dev/null || true
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/later-bus"
tm kill-session -t e2e
tm new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' \
     '$tondel' --audio none --disc album.cue; echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
"$drive" status | grep -q "no media controls (no session bus" || fail "status: $("$drive" status)"
tm send-keys -t e2e p
expect_at 5 51 " Playing  "
"$drive" pause
expect_at 5 51 "  Pause   "
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" 2>/dev/null &
bus_pid=$!
until [ -S "$WORK/later-bus" ]; do sleep 0.05; done
sleep 1.1 # the drive looks for the bus at most once a second
"$drive" status | grep -q "media controls on the session bus" || fail "status: $("$drive" status)"
expect_pc Paused status
tm send-keys -t e2e x
expect_exit_status 0
"$drive" off
echo "PASS"
