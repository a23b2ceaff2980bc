#!/usr/bin/env bash
# From the shell: tondel-drive disc on built-in discs and on images made here, read as a
# script reads it. A sheet laid out as a real 12-track disc has the IDs both databases gave
# that disc; a 99-track sheet with long titles comes whole; an Enhanced and a mixed-mode
# image; the tray open or an empty drive is said on stderr with status 1; the status line
# names the track by the sheet's titles. tondel-drive drives takes no argument.
# Usage: disc_facts.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: disc_facts.sh path/to/tondel}")
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"

ids=0
[[ $("$tondel" --version) == *"; disc IDs"* ]] && ids=1

# A sheet over one sparse BIN: "sheet NAME LEADOUT START[d]..." with absolute frames (the
# 2-second lead-in counted); d marks a MODE1 track. Lines on stdin go before the tracks.
sheet() {
    local name=$1 leadout=$2 n=0 start mode
    shift 2
    truncate -s $(((leadout - 150) * 2352)) "$WORK/$name.bin"
    {
        cat
        echo "FILE \"$name.bin\" BINARY"
        for start in "$@"; do
            n=$((n + 1))
            mode=AUDIO
            [[ $start == *d ]] && mode=MODE1/2352
            start=${start%d}
            printf '  TRACK %02d %s\n' "$n" "$mode"
            [[ -n ${TITLES:-} ]] && printf '    TITLE "%d %s"\n' "$n" "$TITLES"
            start=$((start - 150))
            printf '    INDEX 01 %02d:%02d:%02d\n' $((start / 4500)) $((start / 75 % 60)) $((start % 75))
        done
    } >"$WORK/$name.cue"
}

# run ARGS...: tondel-drive's status in $status, its output in $WORK/out and $WORK/err.
run() {
    status=0
    "$drive" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
}
value() { sed -n "s/^$1: //p" "$WORK/out"; }
swap() {
    run eject && run insert "$1" && run close
    [[ $status == 0 ]] || fail "swapping in $1: $(cat "$WORK/err")"
    run disc
    [[ $status == 0 ]] || fail "disc with $1: status $status, $(cat "$WORK/err")"
}

"$drive" serve --audio none --disc demo 2>"$WORK/drive.log" &
deadline=$((SECONDS + 10))
until "$drive" status >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "no drive: $(cat "$WORK/drive.log")"
    sleep 0.05
done

run disc
[[ $status == 0 ]] || fail "disc: status $status, $(cat "$WORK/err")"
[[ "$(head -3 "$WORK/out")" == $'disc: demo\ntracks: 12\nlead-out: 45:12:00' ]] ||
    fail "demo: $(cat "$WORK/out")"
# Track 4: starts at 11:45:60, runs to 15:30:10, 3 min 44 s and 25 frames.
[[ "$(grep -P '^04\t' "$WORK/out")" == $'04\t11:45:60\t03:44\taudio' ]] ||
    fail "demo's track 4: $(cat "$WORK/out")"
((ids == 0)) || [[ $(value musicbrainz) =~ ^[A-Za-z0-9._-]{27}-$ && $(value freedb) =~ ^[0-9a-f]{8}$ ]] ||
    fail "demo's IDs: $(cat "$WORK/out")"

# The 12-track disc the notes give, with its catalog number, titles and ISRCs.
printf '%s\n' 'CATALOG 0724384960650' 'TITLE "Twelve"' 'PERFORMER "The Band"' |
    sheet twelve 192357 150 11040 23089 39169 53476 71528 90501 104785 121981 143657 158280 172839
sed -i 's/^  TRACK 01 AUDIO$/&\n    ISRC GBAYE0000351\n    TITLE "First"/' "$WORK/twelve.cue"
swap "$WORK/twelve.cue"
[[ $(value disc) == "$WORK/twelve.cue" && $(value tracks) == 12 && $(value lead-out) == 42:44:57 ]] ||
    fail "twelve: $(cat "$WORK/out")"
[[ $(value catalog) == 0724384960650 && $(value title) == Twelve && $(value performer) == "The Band" ]] ||
    fail "twelve's texts: $(cat "$WORK/out")"
if ((ids)); then
    [[ $(value musicbrainz) == Zu_tQ7K_EBKJtpLD0jNanb5TIHs- && $(value freedb) == 860a020c ]] ||
        fail "twelve's IDs: $(cat "$WORK/out")"
else
    ! grep -qE '^(musicbrainz|freedb):' "$WORK/out" || fail "IDs without libdiscid: $(cat "$WORK/out")"
fi
# Fields a script splits at tabs.
first=$(awk -F'\t' '$1 == "01" { print $2 "|" $3 "|" $4 "|" $5 "|" $6 }' "$WORK/out")
[[ $first == "00:02:00|02:25|audio|isrc=GBAYE0000351|title=First" ]] || fail "track 1: $first"
"$drive" status | grep -q "; 1\. First — The Band$" || fail "status: $("$drive" status)"

# 99 tracks of 20 seconds, each titled at some 300 bytes: more than one reply holds.
starts=()
for ((t = 0; t < 99; t++)); do starts+=($((150 + t * 1500))); done
TITLES=$(printf 'long%.0s' {1..75})
sheet many $((150 + 99 * 1500)) "${starts[@]}" </dev/null
long=$TITLES
TITLES=
swap "$WORK/many.cue"
[[ $(value tracks) == 99 && $(grep -cP '^\d\d\t' "$WORK/out") == 99 ]] || fail "99 tracks: $(wc -l <"$WORK/out") lines"
last=$(tail -1 "$WORK/out")
[[ $last == $'99\t32:42:00\t00:20\taudio\ttitle=99 '"$long" ]] || fail "track 99: ${last:0:80}"

# Enhanced: audio, then data; mixed mode: data first. Both count every track.
sheet enhanced 90000 150 20000 40000 71400d </dev/null
swap "$WORK/enhanced.cue"
[[ $(tail -1 "$WORK/out") == $'04\t15:52:00\t04:08\tdata' && $(value tracks) == 4 ]] ||
    fail "enhanced: $(cat "$WORK/out")"
((ids == 0)) || [[ $(value freedb) == *04 ]] || fail "enhanced's freedb ID: $(value freedb)"
sheet mixed 60000 150d 30000 45000 </dev/null
swap "$WORK/mixed.cue"
[[ "$(grep -P '^\d\d\t' "$WORK/out" | cut -f4 | tr '\n' ' ')" == "data audio audio " ]] ||
    fail "mixed: $(cat "$WORK/out")"
((ids == 0)) || [[ -n $(value musicbrainz) ]] || fail "mixed has no MusicBrainz ID"

# A data disc has no IDs.
swap data
! grep -qE '^(musicbrainz|freedb):' "$WORK/out" || fail "data disc: $(cat "$WORK/out")"

run eject
run disc
[[ $status == 1 && ! -s $WORK/out && "$(cat "$WORK/err")" == "tondel-drive: disc: the tray is open" ]] ||
    fail "tray open: status $status, $(cat "$WORK/err")"
run remove && run close && run disc
[[ $status == 1 && "$(cat "$WORK/err")" == "tondel-drive: disc: there is no disc in the drive" ]] ||
    fail "no disc: status $status, $(cat "$WORK/err")"

run drives /dev
[[ $status == 2 && "$(head -1 "$WORK/err")" == "tondel-drive: drives takes no argument" ]] ||
    fail "drives /dev: status $status, $(cat "$WORK/err")"
run off
# With no drive running, disc starts none.
run disc
[[ $status == 3 ]] || fail "disc with no drive: status $status"
echo "PASS"
