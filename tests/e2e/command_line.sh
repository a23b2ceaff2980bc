#!/usr/bin/env bash
# From the shell: both programs take their options as GNU programs do. -h is --help, whose
# text fits 80 columns; a usage error is one line naming the word, then where help is, with
# exit status 2; "--" ends the options.
# Usage: command_line.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: command_line.sh path/to/tondel}")
drive="$(dirname "$tondel")/tondel-drive"
source "$(dirname "$0")/lib/tmux.bash"

# run PROGRAM ARGS...: its exit status in $status, its output in $WORK/out and $WORK/err.
run() {
    status=0
    "$@" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
}

for program in "$tondel" "$drive"; do
    name=$(basename "$program")
    run "$program" -h
    [[ $status == 0 ]] || fail "$name -h: status $status"
    [[ "$(head -1 "$WORK/out")" == "usage: $name "* ]] || fail "$name -h: $(head -1 "$WORK/out")"
    cmp -s "$WORK/out" <("$program" --help) || fail "$name -h is not --help"
    wide=$(awk 'length > 79' "$WORK/out")
    [[ -z $wide ]] || fail "$name --help has lines wider than 79 columns: $wide"
done

# One line naming the offending word, then the pointer to --help; nothing on the output.
expect_usage_error() {
    local name=$1 said=$2
    [[ $status == 2 ]] || fail "$name: status $status"
    [[ "$(cat "$WORK/err")" == "$name: $said"$'\n'"Try '$name --help'." ]] ||
        fail "$name said: $(cat "$WORK/err")"
    [[ ! -s $WORK/out ]] || fail "$name wrote to its output: $(cat "$WORK/out")"
}
run "$tondel" --bogus
expect_usage_error tondel "unknown option '--bogus'"
run "$tondel" --disc=short -- --no-mouse
expect_usage_error tondel "unexpected argument '--no-mouse'"
run "$tondel" --disc
expect_usage_error tondel "option '--disc' needs a value"
run "$drive" serve --bogus
expect_usage_error tondel-drive "unknown option '--bogus'"
run "$drive" serve --idle-exit
expect_usage_error tondel-drive "option '--idle-exit' needs a value"
run "$drive" status --bogus
expect_usage_error tondel-drive "unknown option '--bogus'"
# After "--" a disc whose name starts with a dash is a disc: the drive (none runs here)
# is asked, not the option parser.
run "$drive" eject
run "$drive" insert -- -odd.cue
[[ $status == 1 ]] || fail "insert -- -odd.cue: status $status: $(cat "$WORK/err")"
grep -q "odd.cue" "$WORK/err" || fail "insert -- -odd.cue said: $(cat "$WORK/err")"
"$drive" off 2>/dev/null || true
echo "PASS"
