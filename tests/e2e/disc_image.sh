#!/usr/bin/env bash
# End to end in tmux: disc images made here played with --disc FILE. A CUE sheet with three
# tracks across two BIN files shows its last track and its length, plays its samples
# unchanged (recorded with --audio file:PATH), and names the track in the window title (with
# the drive in the player and in its own process); a plain .iso is a data disc; bad images end the program with one line naming the file (and the line)
# and exit status 2, before the screen is taken.
# Usage: disc_image.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: disc_image.sh path/to/tondel}")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

# Waits until the digits read the track and the time.
expect_digits() {
    local deadline=$((SECONDS + 15))
    while ((SECONDS < deadline)); do
        [[ "$(track_shown) $(time_shown)" == "$1 $2" ]] && return 0
        sleep 0.05
    done
    fail "the digits read '$(track_shown) $(time_shown)', not '$1 $2'"
}

# Sectors of 2,352 bytes of noise.
sectors() { head -c $(($2 * 2352)) /dev/urandom >"$WORK/$1"; }

mkdir "$WORK/images"
# Track 1 holds one sample value (1111h a side), so its sound can be counted in a recording.
head -c $((3000 * 2352)) /dev/zero | tr '\0' '\021' >"$WORK/images/one.bin"  # 40 s
sectors images/two.bin 2250    # 30 s
printf '%s\r\n' 'PERFORMER "The Testers"' 'TITLE "Made Here"' \
    'FILE "one.bin" BINARY' '  TRACK 01 AUDIO' '    TITLE "First Song"' '    INDEX 01 00:00:00' \
    '  TRACK 02 AUDIO' '    INDEX 00 00:20:00' '    INDEX 01 00:22:00' \
    'FILE "two.bin" BINARY' '  TRACK 03 AUDIO' '    PREGAP 00:02:00' '    INDEX 01 00:00:00' \
    >"$WORK/images/album.cue"
head -c $((2048 * 4500)) /dev/zero >"$WORK/data.iso"

# Each run holds its image in a drive inside the player (a drive process would outlive the
# run and keep its disc for the next one).
# The sheet: 3 tracks, 40 s + 2 s of PREGAP + 30 s after 00:02:00, so the lead-out is 01:14.
PANE=album
tm new-session -d -s album -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --cdrom builtin --audio file:out.wav --disc images/album.cue; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
expect_digits 03 01:14
tm send-keys -t album p
expect_at 5 51 " Playing  "
expect_at 7 51 "Track Time"
sleep 2.2
[[ "$(track_shown)" == 01 && "$(time_shown)" =~ ^00:0[1-3]$ ]] ||
    fail "after 2 s of play the digits read $(track_shown) $(time_shown)"
# The window title names the track and the disc's performer (tmux keeps it as the pane's).
[[ "$(pane_flag pane_title)" == "Tondel — 1. First Song — The Testers" ]] ||
    fail "the window title reads '$(pane_flag pane_title)'"
tm send-keys -t album x
expect_exit_status 0
# What played is track 1's samples unchanged: at least 1.5 s of the sample value 1111h
# (4 bytes a frame), where the image holds nothing else.
heard=$(tr -cd '\021' <"$WORK/out.wav" | wc -c)
((heard >= 3 * 44100 * 2)) || fail "the recording holds $heard bytes of track 1's samples"

# With the drive in its own process (the default), the title crosses the drive's socket.
PANE=remote
tm new-session -d -s remote -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --audio none --disc images/album.cue; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_digits 03 01:14
tm send-keys -t remote p
expect_at 5 51 " Playing  "
deadline=$((SECONDS + 10))
until [[ "$(pane_flag pane_title)" == "Tondel — 1. First Song — The Testers" ]]; do
    ((SECONDS < deadline)) || fail "the drive process's window title reads '$(pane_flag pane_title)'"
    sleep 0.05
done
tm send-keys -t remote s x
expect_exit_status 0
"$(dirname "$tondel")/tondel-drive" off

PANE=data
tm new-session -d -s data -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --cdrom builtin --audio none --disc data.iso; \
     echo \"tondel status \$?\"; exec sleep 600"
wait_for "Data Disc"
tm send-keys -t data x
expect_exit_status 0

# Bad images, each run in turn by one shell; nothing but the line and the status shows.
mkdir "$WORK/bad" "$WORK/bad/folder.cue"
cd "$WORK/bad"
sectors bad/short.bin 10
printf 'FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n' \
    >short.cue
printf 'FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n' >time.cue
printf 'FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n' \
    >order.cue
printf 'FILE song.mp3 MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' >type.cue
printf 'REM nothing\n' >empty.cue
{
    echo 'FILE short.bin BINARY'
    for t in $(seq 1 100); do printf 'TRACK %02d AUDIO\nINDEX 01 %02d:00:00\n' "$t" "$t"; done
} >many.cue
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x80\xbb\x00\x00\x00\xee\x02\x00\x04\x00\x10\x00data\x00\x00\x00\x00' \
    >song48.wav
printf 'FILE song48.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' >wave.cue
printf 'x' >unreadable.cue
chmod 000 unreadable.cue

declare -A expected=(
    [missing.cue]="tondel: missing.cue: No such file or directory"
    [folder.cue]="tondel: folder.cue: is a directory"
    [short.cue]="tondel: short.cue:5: short.bin holds 23520 bytes, too short for INDEX 01 00:01:00"
    [time.cue]="tondel: time.cue:3: time 00:61:00: the seconds run 00 to 59"
    [order.cue]="tondel: order.cue:5: INDEX 01 00:00:02 is not after the index at line 3 (00:00:05)"
    [type.cue]="tondel: type.cue:1: FILE type MP3 is none of BINARY, MOTOROLA, WAVE"
    [empty.cue]="tondel: empty.cue: the sheet has no TRACK"
    [many.cue]="tondel: many.cue:200: more than 99 tracks"
    [wave.cue]="tondel: wave.cue:1: song48.wav: 48000 Hz, 16-bit, 2 channels; a CD holds 44100 Hz, 16-bit, 2 channels, PCM"
)
# A root user reads any file: the unreadable sheet is checked only where the mode binds.
if ! cat unreadable.cue >/dev/null 2>&1; then
    expected[unreadable.cue]="tondel: unreadable.cue: Permission denied"
fi
script=''
for image in "${!expected[@]}"; do
    script+="'$tondel' --cdrom builtin --audio none --disc $image; echo \"$image status \$?\"; "
done
PANE=bad
tm new-session -d -s bad -x 200 -y 60 -c "$WORK/bad" "$script exec sleep 600"
for image in "${!expected[@]}"; do
    wait_for "$image status"
    out=$(screen | grep -B1 -xF "$image status 2") || fail "$image: exit status not 2"
    [[ "$(head -n1 <<<"$out")" == "${expected[$image]}" ]] ||
        fail "$image: '$(head -n1 <<<"$out")', not '${expected[$image]}'"
done
[[ $(pane_flag alternate_on) == 0 ]] || fail "a bad image took the screen"
screen | grep -qF "Tondel" && fail "the player window was drawn for a bad image"
echo "PASS"
