#!/usr/bin/env bash
# End to end in tmux: an NRG image written here (track at once, the older NERO footer) played
# with --disc FILE. libcdio's own cd-info reads the same tracks from it; the player shows its
# last track and its length, and plays its samples unchanged (recorded with --audio
# file:PATH); a file that is not an NRG ends the program with one line and exit status 2,
# before the screen is taken, and nothing of libcdio's shows. A tondel built without
# libcdio says so for an NRG, in one line with exit status 2.
# Usage: nrg_image.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: nrg_image.sh path/to/tondel}")
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

# Runs tondel on the image $1 (in $WORK) in a pane of its own, and checks that all it
# shows is the line $2 and exit status 2, with the screen never taken.
expect_refused() {
    PANE=refused-${1%.nrg}  # tmux reads a "." as a window.pane separator
    tm new-session -d -s "$PANE" -x 200 -y 20 -c "$WORK" \
        "'$tondel' --cdrom builtin --audio none --disc $1; echo \"$1 status \$?\"; exec sleep 600"
    wait_for "$1 status"
    [[ "$(screen | grep -v '^$')" == "$2"$'\n'"$1 status 2" ]] ||
        fail "$1: more or other than its line and status 2"
    [[ $(pane_flag alternate_on) == 0 ]] || fail "$1 took the screen"
}

if [[ $("$tondel" --version) != *"images: "*nrg* ]]; then
    printf 'x' >"$WORK/any.nrg"
    expect_refused any.nrg \
        "tondel: any.nrg: NRG images are not built in (this tondel was built without libcdio)"
    echo "PASS (a tondel without NRG images)"
    exit 0
fi

# Big-endian numbers, 32 bits each.
be32() {
    local n=$1
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n >> 24 & 255)) $((n >> 16 & 255)) \
        $((n >> 8 & 255)) $((n & 255)))"
}
# A chunk: its name, its length, then its bytes (from stdin).
chunk() {
    local data
    data=$(mktemp -p "$WORK")
    cat >"$data"
    printf '%s' "$1"
    be32 "$(stat -c %s "$data")"
    cat "$data"
}
# One ETNF entry: offset, length, mode 7 (audio), first sector, 0.
etnf_entry() { be32 $(($1 * 2352)); be32 $(($2 * 2352)); be32 7; be32 "$1"; be32 0; }

# Track 1: 40 s of one sample value (1111h a side), so its sound can be counted in a
# recording; track 2: 10 s of noise. libcdio puts 2 s of gap before track 2, so the disc's
# lead-out is at 2 + 40 + 2 + 10 = 54 s.
image="$WORK/album.nrg"
head -c $((3000 * 2352)) /dev/zero | tr '\0' '\021' >"$image"
head -c $((750 * 2352)) /dev/urandom >>"$image"
{
    { etnf_entry 0 3000; etnf_entry 3000 750; } | chunk ETNF
    be32 1 | chunk SINF
    chunk 'END!' </dev/null
    printf 'NERO'
    be32 $((3750 * 2352))
} >>"$image"

if command -v cd-info >/dev/null; then
    info=$(cd-info --no-device-info --no-cddb --no-analyze --nrg-file "$image" 2>&1)
    grep -q '^  1: 00:02:00  000000 audio' <<<"$info" &&
        grep -q '^  2: 00:44:00  003150 audio' <<<"$info" &&
        grep -q '^170: 00:54:00  003900 leadout' <<<"$info" ||
        fail "cd-info reads another disc: $info"
fi

PANE=album
tm new-session -d -s album -x 80 -y 25 -c "$WORK" \
    "env TERM=tmux-256color '$tondel' --cdrom builtin --audio file:out.wav --disc album.nrg; \
     echo \"tondel status \$?\"; exec sleep 600"
expect_at 5 51 "   Stop   "
deadline=$((SECONDS + 15))
until [[ "$(track_shown) $(time_shown)" == "02 00:54" ]]; do
    ((SECONDS < deadline)) || fail "the digits read '$(track_shown) $(time_shown)', not '02 00:54'"
    sleep 0.05
done
tm send-keys -t album p
expect_at 5 51 " Playing  "
sleep 2.2
[[ "$(track_shown)" == 01 && "$(time_shown)" =~ ^00:0[1-3]$ ]] ||
    fail "after 2 s of play the digits read $(track_shown) $(time_shown)"
tm send-keys -t album x
expect_exit_status 0
# What played is track 1's samples unchanged: at least 1.5 s of the sample value 1111h.
heard=$(tr -cd '\021' <"$WORK/out.wav" | wc -c)
((heard >= 3 * 44100 * 2)) || fail "the recording holds $heard bytes of track 1's samples"

# Not an NRG: one line and status 2, and the screen never taken.
head -c 5000 /dev/urandom >"$WORK/noise.nrg"
expect_refused noise.nrg \
    "tondel: noise.nrg: not an NRG image (it ends in neither a NERO nor a NER5 footer)"
echo "PASS"
