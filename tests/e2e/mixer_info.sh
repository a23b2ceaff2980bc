#!/usr/bin/env bash
# End to end in tmux: the mixer window opened with "B", lowered with the Left key and a
# click on its lower button, closed with Ok; the Info window opened with a click and
# scrolled with the arrow keys. Clicks are SGR 1006 mouse reports written into the pane.
# Usage: mixer_info.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: mixer_info.sh path/to/tondel}
[[ -x "$tondel" ]] || { echo "FAIL: no program at $tondel"; exit 1; }
source "$(dirname "$0")/lib/tmux.bash"

# Waits until the window is closed: the main panel's top row is back on row 9.
expect_panel() { expect_at 9 16 "┌─────┐┌─────────┐┌──────┐┌─────┐ ┌──────────┐"; }

# A shell around the program reports its exit status on the pane once it has ended, and
# then keeps the pane open (tmux can lose a dead pane's last output) until clean-up.
tm new-session -d -s e2e -x 80 -y 25 \
    "env TERM=tmux-256color BLASTER='A220 I5 D1 T4' \
     '$tondel' --cdrom virtual --disc demo; echo \"tondel status \$?\"; read -r _"

# The player window; in an 80-column pane the screen is not shifted.
expect_at 3 34 " Tondel ! "
[[ "$(row 3)" == "               ┌"* ]] || fail "the window's frame does not start in column 15"
expect_at 16 40 "SB mixer"
expect_at 5 51 "   Stop   "

# The mixer: Master and L+R selected, the card at its power-on levels (15 of 15).
tm send-keys -t e2e b
expect_at 9 33 " SB mixer "
expect_at 10 20 "Master    Left   ■■■■■■■■■■■■■■■  100%"
expect_at 11 29 "Right   ■■■■■■■■■■■■■■■  100%"
expect_at 16 33 " Master "
expect_at 16 43 "  L+R  "
tm send-keys -t e2e Left
expect_at 10 54 " 93%"
expect_at 11 54 " 93%"
expect_at 12 54 "100%"
click 16 54
expect_at 10 54 " 87%"
expect_at 11 54 " 87%"
expect_at 13 54 "100%"
click 16 22
expect_panel
expect_at 16 40 "SB mixer"

# Opened again, the window shows the levels left on the card.
tm send-keys -t e2e B
expect_at 10 54 " 87%"
tm send-keys -t e2e o
expect_panel

# Info, opened with a click on its button, scrolled with the arrow keys.
click 16 33
expect_at 9 35 " Info "
expect_at 12 29 "Tondel V1.5 - 1995"
tm send-keys -t e2e Down
expect_at 11 29 "Tondel V1.5 - 1995"
tm send-keys -t e2e Down
expect_at 10 29 "Tondel V1.5 - 1995"
tm send-keys -t e2e Down
expect_at 10 31 "The CD Player !"
tm send-keys -t e2e Up
expect_at 10 29 "Tondel V1.5 - 1995"
tm send-keys -t e2e c
expect_panel
expect_at 16 32 "Info"

# Exit puts the terminal back (an empty pane) and ends the program with status 0.
tm send-keys -t e2e x
expect_exit_status 0
[[ -z "$(screen | grep -v '^tondel status' | tr -d ' \n')" ]] || fail "the screen was not put back"
echo "PASS: mixer and Info windows end to end"
