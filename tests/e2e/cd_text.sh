#!/usr/bin/env bash
# End to end in tmux on the CD drive test double: a hardware disc's CD-Text names the track
# in the terminal's window title, each track by its own title (the album's performer where
# the track names none), the album where the track has no title; in the locale's language
# block (German here, after an English one); a control sequence in the text never reaches
# the terminal.
# Usage: cd_text.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: cd_text.sh path/to/tondel}")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/cdrom_double.bash"
cdrom_double_setup "$(dirname "$tondel")"
drive="$(dirname "$tondel")/tondel-drive"

# Three 60-second tracks; track 3 has no title of its own. The English block's track 2
# carries a sequence that would retitle the terminal.
printf '%s\n' 'block 0x09 iso8859-1' 'title 0 Album' 'performer 0 Band' 'title 1 One' \
    'title 2 Two\x1b]2;owned\x07' \
    'block 0x08 iso8859-1' 'title 0 Caf\xe9 Stra\xdfe' 'performer 0 Die B\xe4nd' \
    'title 1 Erstes Lied' 'title 2 Zweites' 'performer 2 Gast' >"$WORK/disc.text"
cdrom_double_control "tray closed" "disc 0,4500,9000,13500 $WORK/disc.text"

expect_title() {
    local deadline=$((SECONDS + 10))
    until [[ "$(pane_flag pane_title)" == "$1" ]]; do
        ((SECONDS < deadline)) || fail "the window title reads '$(pane_flag pane_title)', not '$1'"
        sleep 0.05
    done
}

run() {
    PANE=$1
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "env TERM=tmux-256color XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR LANG=$2 LC_ALL= LC_CTYPE=C.UTF-8 \
         ${CDROM_DOUBLE_ENV[*]} '$tondel' --cdrom $CDROM_DOUBLE_DEVICE --audio none; \
         echo \"tondel status \$?\"; exec sleep 600"
    expect_at 5 51 "   Stop   "
    tm send-keys -t "$PANE" p
    expect_at 5 51 " Playing  "
}

run german de_DE.UTF-8
expect_title "Tondel — 1. Erstes Lied — Die Bänd"
tm send-keys -t german n
expect_title "Tondel — 2. Zweites — Gast"
tm send-keys -t german n
expect_title "Tondel — Café Straße — Die Bänd"
tm send-keys -t german s x
expect_exit_status 0
env "${CDROM_DOUBLE_ENV[@]}" "$drive" off

# No block in the user's language: the first. The escape in track 2's title is dropped.
run english C.UTF-8
expect_title "Tondel — 1. One — Band"
tm send-keys -t english n
expect_title "Tondel — 2. Two]2;owned — Band"
tm send-keys -t english s x
expect_exit_status 0
env "${CDROM_DOUBLE_ENV[@]}" "$drive" off
echo PASS
