# Shared by the scripts that run tondel in a tmux pane (the end-to-end tests and the
# benchmarks measured from outside): a private tmux server with a fixed configuration,
# removed on exit; the pane's screen read back; clicks written as SGR 1006 mouse reports.
# Source it; PANE names the pane the helpers act on (default e2e). The pane's command is
# expected to print "tondel status N" when the program has ended.
export LC_ALL=C.UTF-8
unset TMUX
WORK=$(mktemp -d)
SOCKET="tondel-$(basename "$0" .sh)-$$"
PANE=${PANE:-e2e}
printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$WORK/tmux.conf"

# A runtime folder of our own, so a drive process tondel starts is ours alone; any drive
# still running in it, in another runtime folder a script made beside it ($WORK/run*), or in
# the one a script points XDG_RUNTIME_DIR at is killed at exit.
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# No settings file but the one a script writes: the user's own must not steer a test.
export XDG_CONFIG_HOME="$WORK/config"
stop_drives() {
    local lock pid
    for lock in "$WORK"/run*/tondel/drive.lock "$XDG_RUNTIME_DIR/tondel/drive.lock"; do
        [ -f "$lock" ] || continue
        pid=$(cat "$lock" 2>/dev/null || true)
        [[ "$pid" =~ ^[0-9]+$ ]] || continue
        grep -qa tondel-drive "/proc/$pid/cmdline" 2>/dev/null && kill -9 "$pid" 2>/dev/null
    done
    return 0
}

tm() { tmux -u -L "$SOCKET" -f "$WORK/tmux.conf" "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    stop_drives
    rm -rf "$WORK"
}
trap cleanup EXIT
# One session lives as long as the script: the server does not exit whenever a test's
# session is killed, so the next command never finds it exiting ("server exited
# unexpectedly").
tm new-session -d -s keeper "exec sleep 3600"

screen() { tm capture-pane -p -t "$PANE"; }
# Text of one screen row (from 0).
row() { screen | sed -n "$(($1 + 1))p"; }
pane_flag() { tm display-message -p -t "$PANE" "#{$1}"; }

fail() {
    echo "FAIL: $*"
    echo "---- screen ----"
    screen || true
    exit 1
}

# Waits up to $2 seconds (default 15) until the pane shows the text $1 anywhere.
wait_for() {
    local text=$1 deadline=$((SECONDS + ${2:-15}))
    until screen | grep -qF -- "$text"; do
        ((SECONDS < deadline)) || fail "no \"$text\" on the screen"
        sleep 0.05
    done
}

# Waits until row r, from column c, reads the text (a fixed string).
expect_at() {
    local r=$1 c=$2 text=$3 line="" deadline=$((SECONDS + 15))
    while ((SECONDS < deadline)); do
        ! screen | grep -q '^tondel status' || fail "the program ended"
        line=$(row "$r")
        [[ "${line:c:${#text}}" == "$text" ]] && return 0
        sleep 0.05
    done
    fail "row $r column $c does not read '$text' (it reads '${line:c:${#text}}')"
}

# Waits for the program to end and checks its exit status.
expect_exit_status() {
    wait_for "tondel status"
    screen | grep -qx "tondel status $1" || fail "the program's exit status was not $1"
}

# A left click on a screen cell (row, column from 0): press and release, 1-based.
click() {
    local report
    for report in M m; do
        tm send-keys -t "$PANE" -l $'\e'"[<0;$(($2 + 1));$(($1 + 1))$report"
    done
}
