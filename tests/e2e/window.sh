#!/usr/bin/env bash
# End-to-end: the program in a real terminal (a tmux pane): the player window and its
# buttons, a click on EXit written as an SGR mouse report, the shell's screen given back,
# the help line without a mouse, centring in a larger terminal, a terminal shrunk after the
# start, and the refusals that happen before the screen is touched, with the argument an
# error names escaped and a file's name made printable.
# Usage: bash tests/e2e/window.sh path/to/tondel
set -euo pipefail

TONDEL=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.bash"

# Starts the player in a new session of the given size; the pane's shell prints a line
# before it and the player's exit status after it.
start() {
    local name=$1 width=$2 height=$3
    shift 3
    PANE=$name
    local script='echo "shell before tondel"; "$0" "$@"; echo "tondel status $?"; exec sleep 600'
    tm new-session -d -s "$name" -x "$width" -y "$height" sh -c "$script" "$TONDEL" "$@"
}

expect_shell_back() {
    wait_for "tondel status 0"
    [[ $(pane_flag alternate_on) == 0 ]] || fail "still on the alternate screen"
    [[ $(pane_flag cursor_flag) == 1 ]] || fail "cursor left hidden"
    [[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting left on"
    screen | grep -qF "shell before tondel" || fail "the shell's screen is not back"
    if screen | grep -qF "Tondel !"; then fail "the player's window is still shown"; fi
}

# --- 80x25: the window, its buttons and colours; a click on EXit ends the program.
start plain 80 25
wait_for " Tondel ! "
[[ $(row 3) == *"┌"*" Tondel ! "*"┐"* ]] || fail "title not on the window's top edge"
[[ $(row 3) == "               ┌"* ]] || fail "window not at column 15"
wait_for "EXit"
for label in "Track" "Time" "Status" "Info" "SB mixer" "Mode" "Lock" "▲" "►" "■" "│◄" "◄◄" "►►" "►│"; do
    screen | grep -qF -- "$label" || fail "no \"$label\" on the screen"
done
# The title is bright blue on light grey, in the 256-colour CGA palette.
# (tmux writes only the parts of the colour that change: no background change in between.)
tm capture-pane -e -p -t "$PANE" | sed -n 4p |
    grep -qP '\e\[48;5;248m(?:(?!\e\[48;).)*\e\[38;5;63m Tondel ! ' ||
    fail "the title is not in its colours"
[[ $(pane_flag mouse_sgr_flag) == 1 ]] || fail "SGR mouse reports not asked for"
[[ $(pane_flag cursor_flag) == 0 ]] || fail "cursor shown while running"
click 16 21
expect_shell_back
tm kill-session -t plain

# --- Without a mouse: the hot-key help line on the last row; "x" ends the program.
start nomouse 80 25 --no-mouse
wait_for "Hot-Keys"
[[ $(row 24) == *"Hot-Keys :"*"▲ C"*"► P"*"|| A"*"■ S"*"│◄ V"*"◄◄ R"*"►► F"*"►│ N"* ]] ||
    fail "help line: $(row 24)"
[[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting on without a mouse driver"
tm send-keys -t "$PANE" x
expect_shell_back
tm kill-session -t nomouse

# --- A terminal whose terminfo entry has no mouse (the Linux console): no mouse driver, so
# the hot-key line shows, as with --no-mouse; a terminal terminfo does not know is taken
# for an xterm, mouse and all.
PANE=linux
tm new-session -d -s linux -x 80 -y 25 \
    "echo 'shell before tondel'; TERM=linux '$TONDEL'; echo \"tondel status \$?\"; exec sleep 600"
wait_for "Hot-Keys"
[[ $(row 24) == *"Hot-Keys :"*"▲ C"* ]] || fail "TERM=linux help line: $(row 24)"
[[ $(pane_flag mouse_any_flag) == 0 ]] || fail "mouse reporting asked of TERM=linux"
# Its entry has no alternate screen: the player draws on the one screen and clears it at
# the end, leaving the cursor shown.
[[ $(pane_flag alternate_on) == 0 ]] || fail "the alternate screen used for TERM=linux"
tm send-keys -t linux x
wait_for "tondel status 0"
[[ $(pane_flag cursor_flag) == 1 ]] || fail "TERM=linux: cursor left hidden"
if screen | grep -qF "Tondel !"; then fail "TERM=linux: the player's window is still shown"; fi
tm kill-session -t linux
PANE=unknown
tm new-session -d -s unknown -x 80 -y 25 \
    "echo 'shell before tondel'; TERM=xterm-of-nowhere '$TONDEL'; echo \"tondel status \$?\"; exec sleep 600"
wait_for " Tondel ! "
screen | grep -q "Hot-Keys" && fail "an unknown terminal lost its mouse"
[[ $(pane_flag mouse_any_flag) == 1 ]] || fail "no mouse reporting asked of an unknown terminal"
tm send-keys -t unknown x
expect_shell_back
tm kill-session -t unknown

# --- 120x40: the screen takes 40 rows and sits centred across the width; a terminal made
# too small shows the notice, and the window comes back, centred anew, when it grows.
start wide 120 40
wait_for " Tondel ! "
[[ $(row 3) == "$(printf '%35s' '')┌"* ]] || fail "window not centred: $(row 3)"
tm resize-window -t "$PANE" -x 100 -y 19
wait_for "Tondel needs at least 80×20"
tm resize-window -t "$PANE" -x 130 -y 40
wait_for " Tondel ! "
[[ $(row 3) == "$(printf '%40s' '')┌"* ]] || fail "window not centred after growing: $(row 3)"
tm send-keys -t "$PANE" X
expect_shell_back
tm kill-session -t wide

# --- Started at 200x60 (a screen of 50 rows), then shrunk to 80x25: the window's rows show,
# with the help line on the last row, and keys act. Shrunk below the window's 20 rows: the
# notice, at which no key but X acts.
start shrunk 200 60 --no-mouse
wait_for "Hot-Keys"
tm resize-window -t "$PANE" -x 80 -y 25
wait_for " Tondel ! "
[[ $(row 3) == "               ┌"* ]] || fail "window not at the top left: $(row 3)"
[[ $(row 24) == *"Hot-Keys :"* ]] || fail "no help line on the last row: $(row 24)"
expect_at 7 51 "Disc Time "
tm send-keys -t "$PANE" t
expect_at 7 51 "Track Time"
tm resize-window -t "$PANE" -x 80 -y 15
wait_for "Tondel needs at least 80×20"
tm send-keys -t "$PANE" t
sleep 0.5
tm resize-window -t "$PANE" -x 80 -y 25
wait_for " Tondel ! "
sleep 0.5
expect_at 7 51 "Track Time"  # the T typed at the notice did nothing
tm resize-window -t "$PANE" -x 80 -y 15
wait_for "Tondel needs at least 80×20"
tm send-keys -t "$PANE" X
expect_shell_back
tm kill-session -t shrunk

# --- Refusals before the screen is touched: exit status 2, one line on standard error.
set +e
"$TONDEL" </dev/null >"$WORK/out" 2>"$WORK/err"
status=$?
set -e
[[ $status == 2 ]] || fail "not a terminal: status $status"
[[ $(wc -l <"$WORK/err") == 1 && ! -s "$WORK/out" ]] || fail "not a terminal: $(cat "$WORK/err")"
set +e
"$TONDEL" --disc nothing >"$WORK/out" 2>"$WORK/err"
status=$?
set -e
[[ $status == 2 ]] || fail "bad option: status $status"
# One line naming the word, then where help is: not the whole usage text.
[[ $(sed -n 1p "$WORK/err") == "tondel: unknown disc 'nothing' ("* &&
    $(sed -n '2,$p' "$WORK/err") == "Try 'tondel --help'." ]] ||
    fail "bad option: $(cat "$WORK/err")"
# An argument that an error names comes out escaped and shortened: it can neither retitle
# the terminal nor flood it.
set +e
"$TONDEL" --disc $'\e]0;x\a' >"$WORK/out" 2>"$WORK/err"
"$TONDEL" --cdrom "$(head -c 100000 /dev/zero | tr '\0' a)" >"$WORK/out" 2>"$WORK/long"
set -e
grep -qF "tondel: unknown disc '\x1b]0;x\x07'" "$WORK/err" || fail "escaping: $(cat -v "$WORK/err")"
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$WORK/err"; then
    fail "control bytes in the message: $(cat -v "$WORK/err")"
fi
(($(head -n 1 "$WORK/long" | wc -c) < 200)) || fail "a long argument: $(head -c 300 "$WORK/long")"
# A file name that carries a control sequence to retitle the terminal, named by the
# player's error line and by tondel-drive's refusal and status: the pane keeps its title,
# and the name shows with "?" for each control.
drive="$(dirname "$TONDEL")/tondel-drive"
evil=$'evil\e]2;PWNED\a'
printf 'not an image' >"$WORK/$evil.nrg"
head -c 614400 /dev/zero >"$WORK/$evil.iso"
PANE=names
tm new-session -d -s names -x 200 -y 25 "cd '$WORK'; sleep 0.5; '$TONDEL' --disc '$evil.nrg'; \
    '$drive' eject; '$drive' remove; '$drive' insert '$evil.nrg'; '$drive' insert '$evil.iso'; \
    '$drive' status; echo names done; exec sleep 600"
tm select-pane -t names -T "shell title"
wait_for "names done"
[[ $(pane_flag pane_title) == "shell title" ]] || fail "the pane was retitled: $(pane_flag pane_title)"
screen | grep -qF "tondel: evil?]2;PWNED?.nrg: not an NRG image" || fail "the player's error line"
screen | grep -qF "tondel-drive: insert: $WORK/evil?]2;PWNED?.nrg: not an NRG image" ||
    fail "tondel-drive's refusal"
screen | grep -qF "disc $WORK/evil?]2;PWNED?.iso, tray open" || fail "tondel-drive's status"
tm kill-session -t names
[[ $("$TONDEL" --version) == "tondel 1.5.0 (sound: "*"file none; images: "*")" ]] ||
    fail "version: $("$TONDEL" --version)"
"$TONDEL" --help | grep -q "man tondel" || fail "help: no pointer to the manual"
echo "PASS"
