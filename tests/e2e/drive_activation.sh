#!/usr/bin/env bash
# The drive started the way systemd's socket unit starts it: a listener on drive.sock passes
# its socket (LISTEN_FDS, fd 3) to tondel-drive serve on the first connection. The drive
# answers on that socket, and leaves the socket file, which is the listener's, when it ends.
# Usage: drive_activation.sh path/to/tondel (tondel-drive is beside it)
set -euo pipefail
drive="$(dirname "${1:?usage: drive_activation.sh path/to/tondel}")/tondel-drive"
command -v systemd-socket-activate >/dev/null || {
    echo "SKIP: systemd-socket-activate (package systemd) is needed"
    exit 77
}
work=$(mktemp -d)
activator=""
cleanup() {
    [[ -n $activator ]] && kill "$activator" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
export XDG_RUNTIME_DIR=$work/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR/tondel"
socket=$XDG_RUNTIME_DIR/tondel/drive.sock

# The listener passes on only the environment it is told to, as a user manager passes its own.
systemd-socket-activate --seqpacket -l "$socket" -E XDG_RUNTIME_DIR \
    "$drive" serve --disc short --audio none --idle-exit 30 2>"$work/log" &
activator=$!
for _ in $(seq 100); do
    [[ -S $socket ]] && break
    sleep 0.05
done
[[ -S $socket ]] || fail "the listener made no socket: $(cat "$work/log")"

# The first connection starts the drive on the passed socket; nothing else could answer.
status=$("$drive" status) || fail "status: $(cat "$work/log")"
[[ $status == "disc short, tray closed"* ]] || fail "status: $status"
pid=$(cat "$XDG_RUNTIME_DIR/tondel/drive.lock")
[[ $pid == "$activator" ]] || fail "the drive ($pid) is not the process the listener became"
"$drive" eject >/dev/null || fail "eject"
[[ $("$drive" status) == *open* ]] || fail "after eject: $("$drive" status)"

"$drive" off || fail "off"
for _ in $(seq 100); do
    kill -0 "$activator" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$activator" 2>/dev/null && fail "the drive did not end"
activator=""
[[ -S $socket ]] || fail "the drive removed the socket file that the listener owns"
grep -v '^Listening on\|^Communication attempt\|^Execing' "$work/log" | grep . &&
    fail "the drive logged: $(cat "$work/log")"
echo "PASS"
