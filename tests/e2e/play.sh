#!/usr/bin/env bash
# End to end in tmux: the demo disc played through the real terminal front end. Play with a
# click on the Play button (an SGR 1006 mouse report), the big time digits read back off the
# pane and seen advancing, the Time key switching to Disc Time, Pause holding the time,
# resume with the P key, Stop showing the whole disc, and Exit giving the screen back.
# Usage: play.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: play.sh path/to/tondel}
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/digits.bash"

seconds_of() { echo $((10#${1:0:2} * 60 + 10#${1:3:2})); }

# Waits until the time digits show a time (no dashes, no dimmed picture left over).
expect_time() {
    local deadline=$((SECONDS + 15)) shown
    while ((SECONDS < deadline)); do
        shown=$(time_shown)
        [[ "$shown" =~ ^[0-9][0-9]:[0-5][0-9]$ ]] && { echo "$shown"; return 0; }
        sleep 0.05
    done
    fail "the time digits show no time ('$shown')"
}

tm new-session -d -s e2e -x 80 -y 25 \
    "env TERM=tmux-256color \
     '$tondel' --cdrom virtual --disc demo; echo \"tondel status \$?\"; exec sleep 600"

# Stopped on the demo disc: the last track and the disc's length in Disc Time.
expect_at 5 51 "   Stop   "
expect_at 7 51 "Disc Time "
[[ "$(track_shown)" == 12 ]] || fail "track digits show $(track_shown), not 12"
[[ "$(expect_time)" == 45:12 ]] || fail "time digits show $(time_shown), not 45:12"

# Play: a click in the middle of the Play button (rows 9-11, columns 23-33).
click 10 28
expect_at 5 51 " Playing  "
expect_at 7 51 "Track Time"
first=$(seconds_of "$(expect_time)")
sleep 3
later=$(seconds_of "$(expect_time)")
((later >= first + 2 && later <= first + 5)) ||
    fail "time went from $first s to $later s in 3 s of play"
[[ "$(track_shown)" == 01 ]] || fail "track digits show $(track_shown) while playing track 1"

# Disc Time: Track Time → Disc Left → Track Left → Disc Time; track 1 starts at 0:02.
for _ in 1 2 3; do tm send-keys -t e2e t; sleep 0.3; done
expect_at 7 51 "Disc Time "
disc=$(seconds_of "$(expect_time)")
((disc >= later + 2 && disc <= later + 5)) || fail "disc time $disc s after track time $later s"

# Pause holds the time; P resumes from there.
tm send-keys -t e2e a
expect_at 5 51 "  Pause   "
sleep 0.3
held=$(time_shown)
sleep 2
[[ "$(time_shown)" == "$held" ]] || fail "time moved from $held to $(time_shown) while paused"
tm send-keys -t e2e p
expect_at 5 51 " Playing  "
sleep 2
resumed=$(seconds_of "$(expect_time)")
held_s=$(seconds_of "$held")
((resumed >= held_s + 1 && resumed <= held_s + 4)) ||
    fail "after resuming at $held the time reads $resumed s"

# Stop: the whole disc again.
tm send-keys -t e2e s
expect_at 5 51 "   Stop   "
expect_at 7 51 "Disc Time "
[[ "$(expect_time)" == 45:12 ]] || fail "after Stop the time digits show $(time_shown)"

# Exit: "Exit" shows, then the screen found at start comes back and the program ends.
tm send-keys -t e2e x
expect_exit_status 0
screen | grep -qF "Tondel !" && fail "the player window is still on the screen after exit"
echo "PASS"
