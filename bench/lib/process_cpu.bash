# Shared by the benchmarks that read a process's cost from /proc (source it): the time on a
# CPU of all its threads, and a wait for the file a started program writes its PID into.

# Nanoseconds on a CPU, all threads of process $1 summed (/proc/PID/task/*/schedstat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'; }

# Waits up to 10 s until file $1 is written; false if it never is.
wait_written() {
    local deadline=$((SECONDS + 10))
    until [[ -s $1 ]]; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
