#!/usr/bin/env bash
# End to end in tmux: the terminal treated roughly. A burst of keys beyond the 15-key
# keyboard buffer, a 20 MB paste and a key held down for 5 s against it, a button released
# while the terminal is too small, a kill while input comes from another descriptor, and the terminals and locales
# the program refuses or draws for.
# Usage: bash tests/e2e/terminal.sh path/to/tondel
set -euo pipefail

TONDEL=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

# Starts a shell command line in a new session of the given size; the pane prints a line
# before it and the exit status after it.
start_command() {
    local name=$1 width=$2 height=$3 command=$4
    PANE=$name
    local script="echo 'shell before tondel'; $command; echo \"tondel status \$?\"; exec sleep 600"
    tm new-session -d -s "$name" -x "$width" -y "$height" sh -c "$script"
}
start() {
    local name=$1 width=$2 height=$3
    shift 3
    start_command "$name" "$width" "$height" "'$TONDEL' $*"
}
# The process id of the pane's tondel: the child of the pane's shell.
tondel_pid() {
    local parent pid comm state ppid rest stat
    parent=$(pane_flag pane_pid)
    for stat in /proc/[0-9]*/stat; do
        read -r pid comm state ppid rest <"$stat" 2>/dev/null || continue
        [[ $comm == "(tondel)" && $ppid == "$parent" ]] && echo "$pid" && return 0
    done
    fail "no tondel process in the pane"
}
time_mode() { row 7 | cut -c52-61; }
ms_now() { date +%s%3N; }

expect_shell_back() {
    wait_for "tondel status $1"
    [[ $(pane_flag alternate_on) == 0 ]] || fail "still on the alternate screen"
    [[ $(pane_flag cursor_flag) == 1 ]] || fail "cursor left hidden"
    [[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on"
}

# The time mode after the last key: it settles within $1 ms (the buffer's keys, each with
# the command's 200 ms wait, and some slack), and stays put afterwards.
expect_settled_within() {
    local limit=$1 released last_change mode previous
    released=$(ms_now)
    last_change=$released
    previous=$(time_mode)
    while (($(ms_now) - released < limit + 2000)); do
        mode=$(time_mode)
        [[ "$mode" != "$previous" ]] && last_change=$(ms_now)
        previous=$mode
        sleep 0.05
    done
    (($(ms_now) - 2000 > last_change)) ||
        fail "the time mode still changed $((last_change - released)) ms after the last key"
}

# The seconds the time digits show, once they show a time.
seconds_shown() {
    local deadline=$((SECONDS + 15)) shown
    while ((SECONDS < deadline)); do
        shown=$(time_shown)
        [[ "$shown" =~ ^[0-9][0-9]:[0-5][0-9]$ ]] && {
            echo $((10#${shown:0:2} * 60 + 10#${shown:3:2}))
            return 0
        }
        sleep 0.05
    done
    fail "the time digits show no time ('$shown')"
}

# --- Eighteen F presses in one burst, three more than the buffer holds: each of them
# steps the play 15 s on.
start burst 80 25 --disc demo
expect_at 7 51 "Disc Time "
tm send-keys -t "$PANE" p
expect_at 5 51 " Playing  "
for _ in 1 2 3; do tm send-keys -t "$PANE" t; sleep 0.3; done  # back to Disc Time
expect_at 7 51 "Disc Time "
before=$(seconds_shown)
sent=$(ms_now)
tm send-keys -t "$PANE" -l ffffffffffffffffff
sleep 6  # eighteen steps, each with its 200 ms wait
after=$(seconds_shown)
played=$((($(ms_now) - sent) / 1000))
stepped=$((after - before - played))
echo "18 F presses stepped the play $stepped s on"
((stepped >= 18 * 15 - 2 && stepped <= 18 * 15 + 2)) ||
    fail "18 F presses stepped the play $stepped s on, not $((18 * 15)) s"
# Stopped twice, the drive (which outlives the player) holds no position for the next one.
tm send-keys -t "$PANE" s
expect_at 5 51 "   Stop   "
sleep 0.3
tm send-keys -t "$PANE" s
sleep 0.3
tm send-keys -t "$PANE" x
expect_shell_back 0
tm kill-session -t burst

# --- A key held down for 5 s (autorepeat at 30 keys a second): once it is let go, at most
# a buffer's worth of commands follows.
start held 80 25 --disc demo
expect_at 7 51 "Disc Time "
end=$((SECONDS + 5))
while ((SECONDS < end)); do
    tm send-keys -t "$PANE" t
    sleep 0.033
done
expect_settled_within 6000
tm send-keys -t "$PANE" x
expect_shell_back 0
tm kill-session -t held

# --- A 20 MB paste: it is read and dropped as it comes, the program's memory stays where
# it was, and the next key typed after it works. (Under the address sanitizer, freed
# memory is held back for a while; the quarantine is turned off so the peak means the same.)
start_command paste 80 25 "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0 '$TONDEL' --disc demo"
expect_at 7 51 "Disc Time "
pid=$(tondel_pid)
peak_before=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
read_before=$(awk '/^rchar/ {print $2}' "/proc/$pid/io")
head -c 20000000 /dev/zero | tr '\0' 't' >"$WORK/paste"
tm load-buffer "$WORK/paste"
tm paste-buffer -t "$PANE"
deadline=$((SECONDS + 60))
until (($(awk '/^rchar/ {print $2}' "/proc/$pid/io") - read_before >= 20000000)); do
    ((SECONDS < deadline)) || fail "the paste was not read within 60 s"
    sleep 0.1
done
peak_after=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
echo "memory peak before the paste $peak_before kB, after it $peak_after kB"
((peak_after - peak_before < 4096)) ||
    fail "memory grew from $peak_before kB to $peak_after kB during the paste"
expect_settled_within 6000
tm send-keys -t "$PANE" x
expect_shell_back 0
tm kill-session -t paste

# --- A button pressed, the terminal made too small, the button released, the terminal grown
# back: the next click works.
start small 80 25 --disc demo
expect_at 7 51 "Disc Time "
tm send-keys -t "$PANE" -l $'\e[<0;55;11M'
expect_at 7 51 "Track Time"
tm resize-window -t "$PANE" -x 60 -y 20
wait_for "Tondel needs at least 80×20"
tm send-keys -t "$PANE" -l $'\e[<0;10;5m'
tm resize-window -t "$PANE" -x 80 -y 25
wait_for " Tondel ! "
click 10 54
expect_at 7 51 "Disc Time "  # stopped, Time goes between the disc's and the track's time
tm send-keys -t "$PANE" x
expect_shell_back 0
tm kill-session -t small

# --- Input from another descriptor than the output (tondel </dev/tty), then kill -TERM:
# the terminal is given back through the output.
start_command devtty 80 25 "'$TONDEL' --disc demo </dev/tty"
wait_for " Tondel ! "
[[ $(pane_flag alternate_on) == 1 ]] || fail "not on the alternate screen"
kill -TERM "$(tondel_pid)"
expect_shell_back 143

# --- Terminals that cannot show the screen are refused before anything is sent to them:
# one line on standard error, exit status 2, the shell's screen untouched.
for environment in "env TERM=dumb" "env -u TERM"; do
    start_command refused 80 25 "$environment '$TONDEL' --disc demo 2>'$WORK/err'"
    expect_shell_back 2
    [[ $(wc -l <"$WORK/err") == 1 ]] || fail "$environment: $(cat "$WORK/err")"
    grep -q "^tondel: .*TERM" "$WORK/err" || fail "$environment: $(cat "$WORK/err")"
    [[ $(screen | grep -c .) == 2 ]] || fail "$environment: the program wrote to the terminal"
    tm kill-session -t refused
done

# --- Ctrl-Z suspends as in any terminal program: under a shell with job control the
# shell's screen comes back and the program stops; fg takes the terminal again and draws
# the player. Ctrl-L draws the whole screen anew over text another program wrote on it.
PANE=suspend
tm new-session -d -s suspend -x 80 -y 25 "env PS1='$ ' bash --norc --noprofile -i"
wait_for '$'
tm send-keys -t suspend "'$TONDEL' --cdrom builtin --audio none" Enter
expect_at 5 51 "   Stop   "
tm send-keys -t suspend C-z
deadline=$((SECONDS + 5))
until [[ $(pane_flag alternate_on) == 0 ]] && screen | grep -q "Stopped"; do
    ((SECONDS < deadline)) || fail "Ctrl-Z did not stop the program and give the terminal back"
    sleep 0.05
done
tm send-keys -t suspend "fg" Enter
expect_at 5 51 "   Stop   "
[[ $(pane_flag alternate_on) == 1 ]] || fail "brought back, it is not on the alternate screen"
tm send-keys -t suspend p
expect_at 5 51 " Playing  "
# Text written over the player from outside, as another program's message would be.
printf '\e[12;20HSCRIBBLED OVER THE PLAYER' >"$(pane_flag pane_tty)"
wait_for "SCRIBBLED"
tm send-keys -t suspend C-l
deadline=$((SECONDS + 5))
while screen | grep -q "SCRIBBLED"; do
    ((SECONDS < deadline)) || fail "Ctrl-L left the text written over the screen"
    sleep 0.05
done
expect_at 5 51 " Playing  "
[[ $(row 3) == *"Tondel !"* ]] || fail "after Ctrl-L the frame reads: $(row 3)"
tm send-keys -t suspend x
deadline=$((SECONDS + 5))
until [[ $(pane_flag alternate_on) == 0 ]]; do
    ((SECONDS < deadline)) || fail "X did not end the program brought back"
    sleep 0.05
done
tm send-keys -t suspend 'echo "tondel status $?"' Enter
expect_shell_back 0

# --- A C locale: the screen is drawn in ASCII, box lines, blocks and arrows as look-alikes.
start_command ascii 80 25 "LC_ALL=C '$TONDEL' --disc demo"
wait_for " Tondel ! "
[[ $(row 3) == "               +------------------ Tondel ! ---"* ]] || fail "frame: $(row 3)"
[[ $(row 10) == *"||  ^  ||    >    ||  ||  ||  #  | |   Time   ||"* ]] || fail "buttons: $(row 10)"
if screen | LC_ALL=C grep -q $'[\x80-\xff]'; then fail "bytes beyond ASCII on the screen"; fi
tm send-keys -t "$PANE" x
expect_shell_back 0

echo "PASS"
