#!/usr/bin/env bash
# End to end in tmux and the shell: sheets as rippers write them, and the files they name.
# A sheet in a ripper's style (remarks with quotes, commands we do not use, CR line ends)
# that names its BIN as C:\Music\ALBUM.BIN plays, and tondel-drive status says how the file
# was found. A sheet whose FILE is a named pipe, or a sheet that is one, ends the player at
# once with one line; inserted into a running drive it is refused at once, and the drive
# answers on.
# Usage: sheet_files.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: sheet_files.sh path/to/tondel}")
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

# Runs the command with a bound on its time; fails when it runs out.
bounded() {
    local status=0
    timeout 5 "$@" || status=$?
    ((status != 124)) || fail "'$*' still waits after 5 s"
    return "$status"
}

rip="$WORK/rip"
mkdir "$rip"
head -c $((1500 * 2352)) /dev/zero >"$rip/album.bin" # 20 s
printf '%s\r' 'REM GENRE "Rock"' 'REM DATE 1999' 'REM COMMENT "ExactAudioCopy v1.6"' \
    'REM REPLAYGAIN_ALBUM_GAIN -7.34 dB' 'CDTEXTFILE "album.cdt"' 'PERFORMER "Band"' \
    'TITLE "Album"' 'FILE "C:\Music\ALBUM.BIN" BINARY' '  TRACK 01 AUDIO' \
    '    SONGWRITER "Some Writer"' '    REM COMPOSER "Some Composer"' '    INDEX 01 00:00:00' \
    '  TRACK 02 AUDIO' '    INDEX 00 00:08:00' '    INDEX 01 00:10:00' >"$rip/album.cue"
mkfifo "$rip/pipe.bin" "$rip/pipe.cue"
printf 'REM GENRE "Rock"\nFILE "pipe.bin" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' \
    >"$rip/bin-pipe.cue"

# The ripper's sheet in a drive of its own process: 2 tracks, 20 s after 00:02:00.
PANE=rip
tm new-session -d -s rip -x 80 -y 25 \
    "env TERM=tmux-256color '$tondel' --audio none --disc '$rip/album.cue'; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
deadline=$((SECONDS + 15))
until [[ "$(track_shown) $(time_shown)" == "02 00:22" ]]; do
    ((SECONDS < deadline)) || fail "the digits read '$(track_shown) $(time_shown)', not '02 00:22'"
    sleep 0.05
done
status=$(bounded "$drive" status)
expected="disc $rip/album.cue (file album.bin found for C:\\\\Music\\\\ALBUM.BIN), tray closed"
[[ "$status" == "$expected"* ]] || fail "status: '$status', not '$expected...'"

# A named pipe inserted into the running drive: refused at once, and the drive answers on.
bounded "$drive" eject
bounded "$drive" remove
for sheet in bin-pipe.cue pipe.cue; do
    status=0
    said=$(bounded "$drive" insert "$rip/$sheet" 2>&1) || status=$?
    ((status != 0)) || fail "the insert of $sheet was taken"
    pipe=$([[ $sheet == pipe.cue ]] && echo pipe.cue || echo pipe.bin)
    [[ "$said" == *"$rip/$pipe: is a named pipe, not a plain file"* ]] ||
        fail "the insert of $sheet says '$said'"
done
bounded "$drive" insert "$rip/album.cue"
bounded "$drive" close
wait_for "Init" 5
expect_at 5 51 "   Stop   "
tm send-keys -t rip x
expect_exit_status 0
bounded "$drive" off

# The player given either pipe ends at once with one line, before the screen is taken.
PANE=pipes
script=''
for sheet in bin-pipe.cue pipe.cue; do
    script+="'$tondel' --cdrom builtin --audio none --disc $sheet; echo \"$sheet status \$?\"; "
done
tm new-session -d -s pipes -x 200 -y 60 -c "$rip" "$script exec sleep 600"
# (A whole line: "pipe.cue status" is also part of "bin-pipe.cue status".)
deadline=$((SECONDS + 5))
until screen | grep -q '^pipe.cue status'; do
    ((SECONDS < deadline)) || fail "the second pipe did not end"
    sleep 0.05
done
expected=("tondel: bin-pipe.cue:2: pipe.bin: is a named pipe, not a plain file"
    "bin-pipe.cue status 2"
    "tondel: pipe.cue: is a named pipe, not a plain file"
    "pipe.cue status 2")
[[ "$(screen | grep -v '^$')" == "$(printf '%s\n' "${expected[@]}")" ]] ||
    fail "the pipes end otherwise"

# The README's examples of a bad image's line are what the program prints for such images.
readme="$(dirname "$0")/../../README.md"
mkdir "$WORK/readme"
cd "$WORK/readme"
head -c 52920000 /dev/zero >album.bin # 5 minutes
printf '%s\n' 'REM GENRE "Rock"' 'REM DATE 1999' 'PERFORMER "Band"' 'TITLE "Album"' \
    'FILE "album.bin" BINARY' '  TRACK 01 AUDIO' '    TITLE "One"' '    INDEX 01 00:00:00' \
    '  TRACK 02 AUDIO' '    TITLE "Two"' '    INDEX 00 03:59:00' '    INDEX 01 03:61:00' >time.cue
printf '%s\n' 'FILE "album.bin" BINARY' '  TRACK 01 AUDIO' '    INDEX 01 05:01:00' >short.cue
# 10 sectors, an ETNF chunk said to be longer than what follows it, END!, the NERO footer.
{
    head -c $((10 * 2352)) /dev/zero
    printf 'ETNF\x00\x00\x00\xa0\x00\x00\x00\x00\x00\x00\x5b\xe0\x00\x00\x00\x07'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00END!\x00\x00\x00\x00NERO\x00\x00\x5b\xe0'
} >cut.nrg
PANE=readme
script=''
for image in time.cue short.cue cut.nrg; do
    name=album.${image##*.}
    script+="ln -sf $image $name; '$tondel' --cdrom builtin --audio none --disc $name; "
done
tm new-session -d -s readme -x 200 -y 60 -c "$WORK/readme" "$script echo done; exec sleep 600"
wait_for done 10
printed=$(screen | grep '^tondel: ')
documented=$(grep -E '^    tondel: album\.(cue|nrg):' "$readme" | sed 's/^    //')
[[ "$printed" == "$documented" ]] ||
    fail "the README shows '$documented', the program prints '$printed'"
echo "PASS"
