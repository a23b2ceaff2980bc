#!/usr/bin/env bash
# End-to-end: titles looked up once and kept. Against a local stand-in for MusicBrainz and
# for gnudb, a disc's titles reach the window title, and reach it again on the next start
# with the stand-in gone (from the cache); a hand-written cache file is read with the
# look-up off; a server that hangs leaves the play alone and says why in tondel-drive
# status, as do an error answer, garbage and a CDDB error code, each once, retried on the
# next insert only.
# Usage: bash tests/e2e/lookup.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "$1")
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/drive_status.bash"
stand_in="$(dirname "$0")/lib/lookup_stand_in.py"

if [[ $("$tondel" --version) != *"title look-ups"* ]]; then
    echo "SKIP: built without title look-ups"
    exit 77
fi

STAND_IN_PID=""
# Starts the stand-in in a mode; PORT is where it listens, $WORK/asked.log what it was asked.
start_stand_in() {
    rm -f "$WORK/port" "$WORK/asked.log"
    touch "$WORK/asked.log"
    python3 "$stand_in" "$1" "$WORK/port" "$WORK/asked.log" &
    STAND_IN_PID=$!
    local deadline=$((SECONDS + 10))
    until [ -f "$WORK/port" ]; do
        ((SECONDS < deadline)) || fail "the stand-in did not start"
        sleep 0.05
    done
    PORT=$(cat "$WORK/port")
}
stop_stand_in() {
    [ -z "$STAND_IN_PID" ] || kill "$STAND_IN_PID" 2>/dev/null || true
    wait "$STAND_IN_PID" 2>/dev/null || true
    STAND_IN_PID=""
}
trap 'stop_stand_in; cleanup' EXIT

# The settings file both programs read: the service and its address.
settings() {
    mkdir -p "$XDG_CONFIG_HOME/tondel"
    printf 'lookup = %s\nlookup-server = %s\n' "$1" "$2" >"$XDG_CONFIG_HOME/tondel/tondel.conf"
}

start_player() {
    PANE=$1
    tm new-session -d -s "$1" -x 80 -y 25 \
        "env TERM=tmux-256color XDG_CACHE_HOME='$XDG_CACHE_HOME' '$tondel' --audio none --disc short; \
         echo \"tondel status \$?\"; exec sleep 600"
    wait_for "EXit"
}

expect_title() {
    local deadline=$((SECONDS + ${2:-10}))
    until [[ "$(pane_flag pane_title)" == "$1" ]]; do
        ((SECONDS < deadline)) || fail "the window title reads '$(pane_flag pane_title)', not '$1'"
        sleep 0.05
    done
}

end_player() {
    tm send-keys -t "$PANE" s x
    expect_exit_status 0
    "$drive" off >/dev/null
}


requests() { wc -l <"$WORK/asked.log"; }

# --- MusicBrainz: looked up once; the track's title and the album's artist show.
export XDG_CACHE_HOME="$WORK/cache-musicbrainz"
start_stand_in musicbrainz
settings musicbrainz "http://127.0.0.1:$PORT/ws/2"
start_player mb
tm send-keys -t mb p
expect_at 5 51 " Playing  "
expect_title "Tondel — 1. Song 1 — The Stand-ins"
end_player
(($(requests) == 1)) || fail "MusicBrainz was asked $(requests) times"
grep -q "^[0-9.]* Tondel/[0-9.]* ( .* ) /ws/2/discid/" "$WORK/asked.log" ||
    fail "the request names no Tondel and contact: $(cat "$WORK/asked.log")"
discs="$XDG_CACHE_HOME/tondel/discs"
mb_file=$(ls "$discs" | grep -v '^[0-9a-f]\{8\}\.cue$')
freedb_file=$(ls "$discs" | grep '^[0-9a-f]\{8\}\.cue$')
[[ -n "$mb_file" && -n "$freedb_file" ]] || fail "the cache holds: $(ls -a "$discs")"
grep -qx 'TITLE "Stand-in Album"' "$discs/$mb_file" || fail "the cache file: $(cat "$discs/$mb_file")"
[[ $(stat -c %a "$XDG_CACHE_HOME/tondel") == 700 && $(stat -c %a "$discs") == 700 ]] ||
    fail "the cache folders are not 0700"

# The next start, with the stand-in gone: the titles come from the cache.
stop_stand_in
start_player mb-again
tm send-keys -t mb-again p
expect_title "Tondel — 1. Song 1 — The Stand-ins"
status=$("$drive" status)
[[ "$status" != *"lookup:"* ]] || fail "the cached disc's status: $status"
end_player

# --- gnudb: a query, then a read a second later; the entry's continued lines joined.
export XDG_CACHE_HOME="$WORK/cache-gnudb"
start_stand_in gnudb
settings gnudb "http://127.0.0.1:$PORT/cddb.cgi"
start_player gnudb
tm send-keys -t gnudb p
expect_title "Tondel — 1. Song 1 — The Stand-ins"
end_player
mapfile -t asked <"$WORK/asked.log"
((${#asked[@]} == 2)) || fail "gnudb was asked: ${asked[*]}"
[[ "${asked[0]}" == *"cmd=cddb+query+"*"&proto=6" && "${asked[1]}" == *"cmd=cddb+read+rock+"* ]] ||
    fail "gnudb was asked: ${asked[*]}"
awk 'NR == 1 { first = $1 } NR == 2 { exit !($1 - first >= 0.95) }' "$WORK/asked.log" ||
    fail "gnudb's two requests came less than a second apart: ${asked[*]}"
grep -qx 'TITLE "Stand-in Album"' "$XDG_CACHE_HOME/tondel/discs/$freedb_file" ||
    fail "gnudb's titles kept: $(cat "$XDG_CACHE_HOME/tondel/discs/$freedb_file")"
stop_stand_in

# --- A hand-written cache file, named by the disc's freedb ID, with the look-up off.
export XDG_CACHE_HOME="$WORK/cache-hand"
mkdir -p "$XDG_CACHE_HOME/tondel/discs"
printf 'PERFORMER "Me"\nFILE "tape" BINARY\nTRACK 01 AUDIO\n  TITLE "Side A"\n  INDEX 01 00:00:00\n' \
    >"$XDG_CACHE_HOME/tondel/discs/$freedb_file"
settings off "http://127.0.0.1:9/ws/2"
start_player hand
tm send-keys -t hand p
expect_title "Tondel — 1. Side A — Me"
end_player

# --- A server that hangs: the play starts and goes on meanwhile; after 5 s, one line why.
export XDG_CACHE_HOME="$WORK/cache-slow"
start_stand_in slow
settings musicbrainz "http://127.0.0.1:$PORT/ws/2"
start_player slow
tm send-keys -t slow p
expect_at 5 51 " Playing  "
status=$("$drive" status)
(($(requests) == 1)) || fail "the slow stand-in was not asked"
[[ "$status" == *"playing track 1"* && "$status" != *"lookup:"* ]] ||
    fail "the play while the look-up hangs: $status"
expect_status "; lookup: MusicBrainz: no answer within 5 s" 10
expect_status "playing track"
[[ "$(pane_flag pane_title)" != *"Stand-in"* ]] || fail "titles shown after a failed look-up"
end_player
stop_stand_in

# --- Bad answers, through the drive alone: each says why in one line, once; the next
# insert asks again.
for fault in "http500 musicbrainz MusicBrainz answered HTTP 500" \
    "garbage musicbrainz MusicBrainz sent no JSON answer" \
    "http500 gnudb gnudb answered HTTP 500" \
    "cddb-error gnudb gnudb's entry for the disc is corrupt"; do
    read -r mode service why <<<"$fault"
    export XDG_CACHE_HOME="$WORK/cache-$mode-$service"
    start_stand_in "$mode"
    path=/ws/2
    [ "$service" = gnudb ] && path=/cddb.cgi
    "$drive" serve --disc short --audio none --lookup "$service" \
        --lookup-server "http://127.0.0.1:$PORT$path" >"$WORK/drive.log" 2>&1 &
    drive_pid=$!
    expect_status "; lookup: $why"
    sleep 1.5
    (($(requests) == 1)) || fail "$mode: asked $(requests) times before the next insert"
    [[ $(grep -c "lookup: " "$WORK/drive.log") == 1 ]] || fail "$mode: the log: $(cat "$WORK/drive.log")"
    "$drive" eject && "$drive" insert short && "$drive" close
    deadline=$((SECONDS + 10))
    until (($(requests) == 2)); do
        ((SECONDS < deadline)) || fail "$mode: not asked again on the next insert"
        sleep 0.1
    done
    expect_status "; lookup: $why"
    [ ! -d "$XDG_CACHE_HOME/tondel/discs" ] || [ -z "$(ls "$XDG_CACHE_HOME/tondel/discs")" ] ||
        fail "$mode: a failed look-up left a cache file"
    "$drive" off >/dev/null
    wait "$drive_pid"
    stop_stand_in
done
echo "PASS"
