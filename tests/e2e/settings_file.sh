#!/usr/bin/env bash
# End to end: the settings file. Its disc and audio take effect, the command line wins over
# them (in a drive the player starts too), and a bad line ends the program before the
# screen with the file and line named.
# Usage: settings_file.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: settings_file.sh path/to/tondel}")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

settings=$XDG_CONFIG_HOME/tondel/tondel.conf
mkdir -p "$(dirname "$settings")"
{
    echo "# Tondel's settings, as a user writes them."
    echo "cdrom = builtin"
    echo "disc  = short           # the three-track disc"
    echo "audio = file:$WORK/kept.wav"
    echo "no-mouse = no"
    echo "idle-exit = 90          # the drive's own: the player checks it and leaves it be"
} >"$settings"

# start NAME ARGS...: tondel in a pane of its own, in the work folder.
start() {
    PANE=$1
    shift
    tm new-session -d -s "$PANE" -x 80 -y 50 -c "$WORK" \
        "env TERM=tmux-256color '$tondel' $*; echo \"tondel status \$?\"; exec sleep 600"
}

# The file's disc (short: 01:02 in all) and its recording, made once something plays.
start file
expect_at 5 51 "   Stop   "
[[ "$(time_shown)" == "01:02" ]] || fail "the disc from the settings shows $(time_shown)"
tm send-keys -t file p
expect_at 5 51 " Playing  "
tm send-keys -t file x
expect_exit_status 0
[[ -s $WORK/kept.wav ]] || fail "no recording where the settings file's audio names it"

# The command line wins: demo's 45:12, and its own recording.
start line --disc demo --audio "file:$WORK/line.wav"
expect_at 5 51 "   Stop   "
[[ "$(time_shown)" == "45:12" ]] || fail "--disc demo over the settings shows $(time_shown)"
tm send-keys -t line p
expect_at 5 51 " Playing  "
tm send-keys -t line x
expect_exit_status 0
[[ -s $WORK/line.wav ]] || fail "--audio on the command line made no recording"

# The player's own CD set-up reaches the drive it starts, which reads the file too: the
# file's CD drive does not take over the virtual drive the command line asked for.
printf 'cdrom = /dev/tondel-no-such-drive\ndisc = short\n' >"$settings"
start started --cdrom virtual --disc demo
expect_at 5 51 "   Stop   "
[[ "$(time_shown)" == "45:12" ]] || fail "the started drive shows $(time_shown), not demo"
drive_status=$("$(dirname "$tondel")/tondel-drive" status)
[[ $drive_status == "disc demo, "* ]] || fail "the started drive: $drive_status"
tm send-keys -t started x
expect_exit_status 0
"$(dirname "$tondel")/tondel-drive" off

# A bad line: one line naming the file and the line, exit status 2, the screen never taken.
printf 'disc = short\ncolour = blue\n' >"$settings"
status=0
"$tondel" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
[[ $status == 2 ]] || fail "a bad settings line exited $status"
[[ "$(cat "$WORK/err")" == "tondel: $settings:2: unknown setting 'colour'" ]] ||
    fail "a bad settings line said: $(cat "$WORK/err")"
[[ ! -s $WORK/out ]] || fail "a bad settings line wrote to the terminal: $(cat "$WORK/out")"
printf 'audio = loud\n' >"$settings"
status=0
"$tondel" 2>"$WORK/err" </dev/null || status=$?
[[ $status == 2 && "$(cat "$WORK/err")" == "tondel: $settings:1: unknown audio output 'loud'"* ]] ||
    fail "a bad value said ($status): $(cat "$WORK/err")"
# The drive reads the same file.
status=0
"$(dirname "$tondel")/tondel-drive" serve 2>"$WORK/err" </dev/null || status=$?
[[ $status == 2 && "$(cat "$WORK/err")" == "tondel-drive: $settings:1: unknown audio output"* ]] ||
    fail "the drive with a bad settings line said ($status): $(cat "$WORK/err")"
echo "PASS"
