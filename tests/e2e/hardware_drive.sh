#!/usr/bin/env bash
# End to end in tmux on the CD drive test double: --cdrom with a device node, played by
# tondel-drive digitally and by the drive itself (analog). Play, pause, the time advancing,
# exit leaving it playing, tondel-drive status showing it and tondel-drive disc its TOC and
# IDs, a new tondel taking it over, the door the player locked unlocked at off; a scratch of
# seconds played through; a device that cannot be opened, or a disc that cannot be read,
# stops tondel before it takes the screen (exit status 2, one line, the terminal as it was).
# A build without libcdio says in one line that it has no hardware drives.
# Usage: hardware_drive.sh path/to/tondel
set -euo pipefail

tondel=${1:?usage: hardware_drive.sh path/to/tondel}
# Absolute: the drive process runs in /, and the preloaded double must be found from there.
build=$(cd "$(dirname "$tondel")" && pwd)
tondel="$build/$(basename "$tondel")"
drive="$build/tondel-drive"
double="$build/libtondel_cdrom_double.so"
source "$(dirname "$0")/lib/tmux.bash"

if [[ $("$tondel" --version) != *"; CD drives)" ]]; then
    PANE=bare
    tm new-session -d -s bare -x 80 -y 25 "env TERM=tmux-256color '$tondel' --cdrom /dev/sr0 \
        2>$WORK/stderr-bare; echo \"tondel status \$?\"; exec sleep 600"
    expect_exit_status 2
    grep -qxF "tondel: --cdrom /dev/sr0: hardware drives are not built in (this tondel was built without libcdio)" \
        "$WORK/stderr-bare" || fail "a build without libcdio says: $(cat "$WORK/stderr-bare")"
    echo "PASS (a build without hardware drives)"
    exit 0
fi
if [[ ! -f "$double" ]]; then
    echo "SKIP: this build has no CD drive test double"
    exit 0
fi

# A sanitized tondel needs its runtime ahead of a preloaded library.
asan=$(ldd "$tondel" | grep -o '/[^ ]*libasan\.so[^ ]*' || true)
preload="${asan:+$asan:}$double"
link="$WORK/cdrom"
ln -s /dev/full "$link"
: >"$WORK/control"
double_env="TONDEL_CDROM_DOUBLE_DEVICE=$link TONDEL_CDROM_DOUBLE_CONTROL=$WORK/control"
double_env+=" TONDEL_CDROM_DOUBLE_LOG=$WORK/double.log LD_PRELOAD=$preload"

start() {
    PANE=$1
    shift
    tm new-session -d -s "$PANE" -x 80 -y 25 \
        "stty -g >$WORK/stty-before-$PANE; \
         env TERM=tmux-256color XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $double_env \
         '$tondel' --audio none $* 2>$WORK/stderr-$PANE; \
         echo \"tondel status \$?\"; stty -g >$WORK/stty-after-$PANE; exec sleep 600"
}
# After a refusal: nothing was written to the terminal, and its settings are as they were.
expect_terminal_untouched() {
    [[ "$(screen | grep -v '^$')" == "tondel status 2" ]] || fail "the player wrote to the terminal"
    [[ "$(pane_flag alternate_on)" == 0 ]] || fail "the screen was left in the alternate screen"
    local _
    for _ in $(seq 50); do [[ -s $WORK/stty-after-$PANE ]] && break; sleep 0.02; done
    cmp -s "$WORK/stty-before-$PANE" "$WORK/stty-after-$PANE" ||
        fail "the terminal's settings changed: $(cat "$WORK/stty-before-$PANE" "$WORK/stty-after-$PANE")"
}
status() { env $double_env "$drive" status; }
status_time() { status | grep -oE '(playing|paused) track [0-9]+ at [0-9:]+' || true; }

for play in digital analog; do
    # Played digitally, the sound goes to a WAV file, so the drive reads the sectors.
    sound=""
    rm -f "$WORK/double.log"
    [[ $play == digital ]] && sound="--audio file:$WORK/digital.wav"
    start "$play" --cdrom "$link" --play "$play" $sound
    expect_at 5 51 "   Stop   "
    status | grep -q "^disc the CD in $link, tray closed" || fail "status: $(status)"
    # The double's disc: three 60-second tracks from LBA 0, read from the drive's TOC; its
    # freedb ID by hand: digit sums of 2, 62 and 122 seconds make 15, 180 seconds, 3 tracks.
    facts=$(env $double_env "$drive" disc) || fail "$play: disc: $facts"
    [[ "$(head -3 <<<"$facts")" == "disc: $link"$'\ntracks: 3\nlead-out: 03:02:00' &&
        "$(tail -1 <<<"$facts")" == $'03\t02:02:00\t01:00\taudio' ]] || fail "$play: disc: $facts"
    [[ $("$tondel" --version) != *"; disc IDs"* || $facts == *$'\nfreedb: 0f00b403\n'* ]] ||
        fail "$play: the freedb ID: $facts"
    tm send-keys -t "$play" p
    expect_at 5 51 " Playing  "
    first=$(status_time)
    sleep 1.2
    second=$(status_time)
    [[ "$first" =~ ^playing\ track\ 1 && "$second" != "$first" ]] ||
        fail "$play: the time does not advance: '$first', '$second'"
    tm send-keys -t "$play" a
    expect_at 5 51 "  Pause   "
    paused=$(status_time)
    sleep 1.1
    [[ "$paused" =~ ^paused && "$(status_time)" == "$paused" ]] ||
        fail "$play: the pause does not hold: '$paused', '$(status_time)'"
    tm send-keys -t "$play" p
    expect_at 5 51 " Playing  "
    tm send-keys -t "$play" l # the door locked from the player
    tm send-keys -t "$play" x
    expect_exit_status 0
    grep -qxF "tondel: the drive is still playing: tondel-drive off stops it" \
        "$WORK/stderr-$play" || fail "$play: no word at exit: $(cat "$WORK/stderr-$play")"
    status | grep -q "door locked, playing track 1" || fail "$play: after exit: $(status)"

    # A new tondel takes the play over.
    start "$play-again" --cdrom "$link" --play "$play" --disc short
    expect_at 5 51 " Playing  "
    tm send-keys -t "$play-again" x
    expect_exit_status 0
    grep -qxF "tondel: --disc was ignored: a CD drive plays the disc in its tray" \
        "$WORK/stderr-$play-again" || fail "$play: no word on --disc: $(cat "$WORK/stderr-$play-again")"

    env $double_env "$drive" off
    for _ in $(seq 50); do status >/dev/null 2>&1 || break; sleep 0.1; done
    status >/dev/null 2>&1 && fail "$play: a drive answers after off"
    grep -q "door unlocked on the way out" "$XDG_RUNTIME_DIR/tondel/drive.log" ||
        fail "$play: the door was not unlocked: $(cat "$XDG_RUNTIME_DIR/tondel/drive.log")"
    if [[ $play == digital ]]; then
        grep -q "READCD" "$WORK/double.log" || fail "digital: no sector was read"
        (($(stat -c %s "$WORK/digital.wav") > 44100 * 4)) || fail "digital: under a second of sound"
    else
        ! grep -q "READCD" "$WORK/double.log" || fail "analog: sectors were read"
    fi
    [[ "$(grep CDROM_LOCKDOOR "$WORK/double.log" | tail -1)" == "CDROM_LOCKDOOR 0" ]] ||
        fail "$play: the device door is still locked: $(grep -v SUBCHNL "$WORK/double.log" | tail -20)"
done

# A drive killed with its door locked leaves the kernel's lock on: the player's next drive
# takes it off, as its status says, and the tray opens.
start locked --cdrom "$link"
expect_at 5 51 "   Stop   "
tm send-keys -t locked l
for _ in $(seq 50); do status | grep -q ", door locked," && break; sleep 0.1; done
status | grep -q ", door locked," || fail "the door did not lock: $(status)"
kill -9 "$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")"
[[ -e "$WORK/control.lock" ]] || fail "the double does not keep the kernel's lock"
for _ in $(seq 50); do status 2>/dev/null | grep -q ", door unlocked," && break; sleep 0.1; done
status | grep -q ", door unlocked," || fail "the player's fresh drive: $(status)"
env $double_env "$drive" eject || fail "the fresh drive does not eject: $(status)"
expect_at 5 51 "   Open   "
tm send-keys -t locked x
expect_exit_status 0
env $double_env "$drive" off
for _ in $(seq 50); do status >/dev/null 2>&1 || break; sleep 0.1; done

# A scratch of 2.4 s, 4 s into the disc, played digitally: silence, and then the sound again.
echo "readerror 300-479" >"$WORK/control"
start scratch --cdrom "$link" --audio "file:$WORK/scratch.wav"
expect_at 5 51 "   Stop   "
tm send-keys -t scratch p
expect_at 5 51 " Playing  "
for _ in $(seq 150); do [[ "$(status_time)" > "playing track 1 at 00:09" ]] && break; sleep 0.1; done
tm send-keys -t scratch x
expect_exit_status 0
env $double_env "$drive" off
for _ in $(seq 50); do status >/dev/null 2>&1 || break; sleep 0.1; done
# Sectors of the recording, silent or not: a silent stretch of the scratch's length or more,
# with sound before it and at least a second of sound after it.
python3 - "$WORK/scratch.wav" <<'PY' || fail "the sound does not come back after the scratch"
import sys
data = open(sys.argv[1], "rb").read()[44:]
loud = [any(data[i:i + 2352]) for i in range(0, len(data) - 2351, 2352)]
runs, at = [], 0
while at < len(loud):
    end = at
    while end < len(loud) and loud[end] == loud[at]:
        end += 1
    runs.append((loud[at], end - at))
    at = end
hole = [i for i, (sound, n) in enumerate(runs) if not sound and 170 <= n <= 200]
ok = hole and hole[0] > 0 and runs[hole[0] - 1][1] >= 75 and hole[0] + 1 < len(runs) \
    and runs[hole[0] + 1][0] and runs[hole[0] + 1][1] >= 75
print(runs if not ok else "", file=sys.stderr)
sys.exit(0 if ok else 1)
PY
: >"$WORK/control"

# A device that cannot be opened, or a disc whose audio cannot be read at all: one line
# before the screen is taken, exit status 2.
echo "openerror EACCES" >"$WORK/control"
start refused --cdrom "$link"
expect_exit_status 2
grep -qxF "tondel: no permission to open $link: no group of users may open it (group root, mode 0666): ask the machine's administrator for access" \
    "$WORK/stderr-refused" || fail "no permission line: $(cat "$WORK/stderr-refused")"
expect_terminal_untouched
echo "readerror 0-13499" >"$WORK/control"
start unreadable --cdrom "$link"
expect_exit_status 2
grep -qxF "tondel: $link: cannot read the disc's audio (Could not read any data from drive)" \
    "$WORK/stderr-unreadable" || fail "no word on the disc: $(cat "$WORK/stderr-unreadable")"
expect_terminal_untouched
: >"$WORK/control"

# A drive serving the virtual disc is named, not taken over by a device.
start virtual
expect_at 5 51 "   Stop   "
tm send-keys -t virtual x
expect_exit_status 0
start busy --cdrom "$link"
expect_exit_status 2
grep -qxF "tondel: the drive process serves the virtual drive already (tondel-drive off ends it)" \
    "$WORK/stderr-busy" || fail "no word on the running drive: $(cat "$WORK/stderr-busy")"
expect_terminal_untouched
echo "PASS"
