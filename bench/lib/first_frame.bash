# Shared by the benchmarks that time the first frame (source it after
# tests/e2e/lib/tmux.bash): the clock in nanoseconds, the median of numbers read one a line,
# and how long a command takes to show a text in the pane $PANE.
now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Milliseconds from respawning a fresh pane on the command $1 to the text $2 showing in it.
shown_ms() {
    local command=$1 text=$2 start
    tm kill-session -t "$PANE" 2>/dev/null || true
    tm new-session -d -s "$PANE" -x 80 -y 25 "sleep 600"
    sleep 0.2
    start=$(now_ns)
    tm respawn-pane -k -t "$PANE" "$command"
    until screen | grep -qF -- "$text"; do
        (($(now_ns) - start < 5000000000)) || fail "nothing shown"
    done
    awk -v ns=$(($(now_ns) - start)) 'BEGIN { printf "%.2f\n", ns / 1e6 }'
}
