#!/usr/bin/env bash
# End to end in tmux and the shell: libcdio's own tools on the CD drive test double, run the
# way the benchmarks run them beside tondel. cd-info lists the double's disc; cdda-player
# plays it analog, its status row advancing with the drive's clock, pauses and resumes, and
# stops the drive when it quits.
# Usage: cdrom_double.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: cdrom_double.sh path/to/tondel}
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/cdrom_double.bash"
if ! command -v cd-info >/dev/null || ! command -v cdda-player >/dev/null; then
    echo "SKIP: cd-info and cdda-player (libcdio-utils) are not installed"
    exit 77
fi
cdrom_double_setup "$(dirname "$tondel")"

info=$(env "${CDROM_DOUBLE_ENV[@]}" TONDEL_CDROM_DOUBLE_DISC=0,13500,27000d,40500 \
    cd-info --no-header --no-cddb "$CDROM_DOUBLE_DEVICE" 2>&1)
for line in "  1: 00:02:00  000000 audio" "  2: 03:02:00  013500 audio" \
    "  3: 06:02:00  027000 data" "170: 09:02:00  040500 leadout"; do
    grep -qF -- "$line" <<<"$info" || fail "cd-info does not list '$line': $info"
done

# The player's first row: "status : track  1 - 00:03 of 01:00 (00:05 abs) playing ...".
track_seconds() { row 0 | sed -nE 's/.*track +[0-9]+ - ([0-9]+):([0-9]+) of.*/\1 \2/p'; }
PANE=player
tm new-session -d -s player -x 80 -y 25 \
    "env ${CDROM_DOUBLE_ENV[*]} cdda-player $CDROM_DOUBLE_DEVICE; \
     echo \"tondel status \$?\"; exec sleep 600"
wait_for " playing "
wait_for_request "^CDROMPLAYMSF 0:2:0-3:2:0$"
read -r m s <<<"$(track_seconds)"
first=$((10#$m * 60 + 10#$s))
sleep 2.5
read -r m s <<<"$(track_seconds)"
second=$((10#$m * 60 + 10#$s))
((second >= first + 1 && second <= first + 4)) ||
    fail "the position went from $first s to $second s in 2.5 s"

tm send-keys -t player p
wait_for " paused "
wait_for_request "^CDROMPAUSE$"
tm send-keys -t player p
wait_for " playing "
wait_for_request "^CDROMRESUME$"
tm send-keys -t player q
expect_exit_status 0
wait_for_request "^CDROMSTOP$"
tail -n 1 "$CDROM_DOUBLE_LOG" | grep -qx CLOSE || fail "cdda-player left the drive open"
echo "PASS"
