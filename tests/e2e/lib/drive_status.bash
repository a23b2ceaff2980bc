# Shared by the scripts that watch a drive process from outside: a private session bus, and
# waiting for tondel-drive status to say something. Source it after tmux.bash, with `drive`
# set to the tondel-drive binary.

# Starts a session bus of the script's own and points DBUS_SESSION_BUS_ADDRESS at it; it is
# stopped when the script ends.
start_session_bus() {
    dbus-daemon --session --nofork --print-address=1 >"$WORK/bus" 2>"$WORK/bus.log" &
    bus_pid=$!
    trap 'kill "$bus_pid" 2>/dev/null || true; cleanup' EXIT
    until [ -s "$WORK/bus" ]; do sleep 0.05; done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# Waits up to $2 seconds (default 10) until tondel-drive status holds the text $1.
expect_status() {
    local deadline=$((SECONDS + ${2:-10})) status=""
    while ((SECONDS < deadline)); do
        status=$("$drive" status 2>&1 || true)
        [[ "$status" == *"$1"* ]] && return 0
        sleep 0.1
    done
    fail "tondel-drive status does not say '$1': $status"
}
