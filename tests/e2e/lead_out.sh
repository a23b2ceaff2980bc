#!/usr/bin/env bash
# End to end in tmux: a disc is heard to its lead-out. The last track of a CUE/BIN image of
# noise made here is played with --audio file:PATH, and the recording holds the image's
# samples up to the lead-out, unchanged to the last one, then only silence.
# The same BIN as a one-track audio sheet loads as a disc (not "Data Disc") and plays to
# its end the same way.
# Usage: lead_out.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: lead_out.sh path/to/tondel}")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

frame_bytes=4
tail_frames=$((75 * 588)) # the last second of the disc
kept=$((tail_frames * frame_bytes))

# Bytes as one line of hex digits, two a byte.
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# 5 s of noise: the disc's samples, none repeating, so a piece of it is found in one place.
head -c $((375 * 2352)) /dev/urandom >"$WORK/noise.bin"
printf '%s\n' 'FILE "noise.bin" BINARY' '  TRACK 01 AUDIO' '    INDEX 01 00:00:00' \
    '  TRACK 02 AUDIO' '    INDEX 01 00:02:00' >"$WORK/two.cue"
printf '%s\n' 'FILE "noise.bin" BINARY' '  TRACK 01 AUDIO' '    INDEX 01 00:00:00' >"$WORK/one.cue"
# What must be heard last: the final second of the BIN, to its last sample.
tail -c "$kept" "$WORK/noise.bin" >"$WORK/end.bin"
hex "$WORK/end.bin" >"$WORK/end.hex"

# Checks that recording $1 holds the disc's end: its last second in one piece, as stored,
# and nothing but silence after it.
expect_heard_to_the_end() {
    local recording=$1 found at after
    hex "$recording" >"$WORK/heard.hex"
    found=$(grep -obF -m1 -f "$WORK/end.hex" "$WORK/heard.hex" | cut -d: -f1) || true
    [[ -n "$found" ]] || fail "$recording lacks the last second of the disc"
    ((found % 2 == 0)) || fail "the disc's end was found between bytes of $recording"
    at=$((found / 2 + kept))
    after=$(tail -c +$((at + 1)) "$recording" | od -An -v -tx1 | tr -d ' \n')
    [[ ! "$after" =~ [1-9a-f] ]] || fail "$recording holds sound after the lead-out"
}

# The drive in the player itself, so each run records its own file.
PANE=two
tm new-session -d -s two -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --cdrom builtin --audio file:two.wav --disc two.cue; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
tm send-keys -t two n
expect_at 7 51 "Track Time"
[[ "$(track_shown)" == 02 ]] || fail "the track digits read $(track_shown) after N"
tm send-keys -t two p
expect_at 5 51 " Playing  "
expect_at 5 51 "   Stop   "
tm send-keys -t two x
expect_exit_status 0
expect_heard_to_the_end "$WORK/two.wav"

PANE=one
tm new-session -d -s one -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --cdrom builtin --audio file:one.wav --disc one.cue; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
[[ "$(track_shown) $(time_shown)" == "01 00:07" ]] ||
    fail "the one-track disc shows $(track_shown) $(time_shown), not 01 00:07"
tm send-keys -t one p
expect_at 5 51 " Playing  "
expect_at 5 51 "   Stop   "
tm send-keys -t one x
expect_exit_status 0
expect_heard_to_the_end "$WORK/one.wav"
echo "PASS"
