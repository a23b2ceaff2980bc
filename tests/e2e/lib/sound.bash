# Shared by the scripts that listen to tondel: a private PulseAudio with a null sink
# ("tondel_test", 44,100 Hz stereo) in a runtime directory under $WORK, a recording of the
# sink's monitor, and a reading of the recording in 50 ms windows. Source it after tmux.bash.
# With SOUND_SERVER=pipewire the server is PipeWire instead, as a Debian 12 desktop has it:
# pipewire, WirePlumber (which links the streams; it needs a session bus, so a private
# dbus-daemon is started for it) and pipewire-pulse serving the PulseAudio protocol, the same
# null sink made through that protocol.

# Exits with 77 (skipped) when a tool the test needs is missing.
SERVER_PIDS=()

need_sound_tools() {
    local tool servers=(pulseaudio)
    [[ ${SOUND_SERVER:-} == pipewire ]] && servers=(pipewire wireplumber pipewire-pulse dbus-daemon)
    for tool in "${servers[@]}" pactl parecord sox; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

# Starts the private server and points this shell (and what it starts) at it.
pulse_start() {
    export XDG_RUNTIME_DIR=$WORK/run HOME=$WORK/home
    unset PULSE_SERVER
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    if [[ ${SOUND_SERVER:-} == pipewire ]]; then
        pipewire_start
        return
    fi
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target="file:$WORK/pa.log" \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=tondel_test rate=44100 channels=2" &
    PULSE_PID=$!
    local deadline=$((SECONDS + 10))
    until pactl info >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "the private pulseaudio did not start"
        sleep 0.1
    done
}

# PipeWire with its PulseAudio server; skipped (77) with the reason when it does not come up.
pipewire_start() {
    dbus-daemon --session --nofork --print-address=3 3>"$WORK/bus" >"$WORK/dbus.log" 2>&1 &
    SERVER_PIDS+=($!)
    local deadline=$((SECONDS + 10))
    until [[ -s $WORK/bus ]]; do
        ((SECONDS < deadline)) || { echo "SKIP: no private session bus"; exit 77; }
        sleep 0.1
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
    export DBUS_SESSION_BUS_ADDRESS
    pipewire >"$WORK/pipewire.log" 2>&1 &
    SERVER_PIDS+=($!)
    until [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]]; do
        ((SECONDS < deadline)) || { echo "SKIP: pipewire did not start: $(tail -n 1 "$WORK/pipewire.log")"; exit 77; }
        sleep 0.1
    done
    wireplumber >"$WORK/wireplumber.log" 2>&1 &
    SERVER_PIDS+=($!)
    pipewire-pulse >"$WORK/pipewire-pulse.log" 2>&1 &
    SERVER_PIDS+=($!)
    until pactl info >/dev/null 2>&1; do
        ((SECONDS < deadline)) || { echo "SKIP: pipewire-pulse did not start: $(tail -n 1 "$WORK/pipewire-pulse.log")"; exit 77; }
        sleep 0.1
    done
    pactl info | grep -q "on PipeWire" || fail "the server is not PipeWire: $(pactl info | grep "Server Name")"
    pactl load-module module-null-sink sink_name=tondel_test rate=44100 channels=2 >/dev/null ||
        fail "pipewire-pulse made no null sink"
    pactl set-default-sink tondel_test
    # WirePlumber links a stream only to a sink it knows of.
    until pactl list short sinks | grep -q tondel_test; do
        ((SECONDS < deadline)) || fail "the null sink did not appear"
        sleep 0.1
    done
}

# Records the sink's monitor into $1 until record_stop. An idle null sink sleeps in 2 s
# blocks, so the recorder runs a while before anything is played.
record_start() {
    parecord --latency-msec=20 --device=tondel_test.monitor --file-format=wav "$1" &
    RECORD_PID=$!
    sleep 2.5
}
record_stop() {
    kill -INT "$RECORD_PID"
    wait "$RECORD_PID" || true
}
pulse_stop() {
    local pid
    for pid in ${RECORD_PID:-} ${PULSE_PID:-} ${SERVER_PIDS[@]+"${SERVER_PIDS[@]}"}; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}

# Reads a stereo recording in 50 ms windows, classed as sound (both channels above -40 dBFS
# RMS), silence (every sample 0) or neither (an edge), and prints one line per run of
# windows of one class: "sound|silence START_S END_S". For every sound run it adds the
# frequency of each channel (from its rising zero crossings) and its RMS levels in dBFS
# over the first and the last second, leaving out the two windows at each end.
sound_runs() {
    sox "$1" -t dat - | awk '
    function db(sumsq, n) { return sumsq > 0 ? 10 * log(sumsq / n) / log(10) : -999 }
    function level(first, last, which,   w, s, n) {
        s = 0; n = 0
        for (w = first; w <= last; w++) { s += (which == "L" ? sl[w] : sr[w]); n += N }
        return db(s, n)
    }
    function freq(first, last, which,   w, c, t0, t1) {
        c = 0; t0 = -1
        for (w = first; w <= last; w++) {
            if (which == "L") { if (cl[w] == 0) continue; if (t0 < 0) t0 = fl[w]; t1 = ll[w]; c += cl[w] }
            else { if (cr[w] == 0) continue; if (t0 < 0) t0 = fr[w]; t1 = lr[w]; c += cr[w] }
        }
        return c > 1 && t1 > t0 ? (c - 1) / (t1 - t0) : 0
    }
    function run_end(w,   first, last, head, tail) {
        printf "%s %.3f %.3f", kind, start * N / 44100, w * N / 44100
        if (kind == "sound") {
            first = start + 2; last = w - 3
            head = first + 19 < last ? first + 19 : last
            tail = last - 19 > first ? last - 19 : first
            printf " freqL %.2f freqR %.2f", freq(first, last, "L"), freq(first, last, "R")
            printf " headL %.2f headR %.2f", level(first, head, "L"), level(first, head, "R")
            printf " tailL %.2f tailR %.2f", level(tail, last, "L"), level(tail, last, "R")
        }
        printf "\n"
    }
    BEGIN { N = 2205; i = 0; pl = 0; pr = 0 }
    { sub(/\r$/, "") }
    /^;/ { next }
    {
        t = $1; L = $2; R = $3; w = int(i / N)
        sl[w] += L * L; sr[w] += R * R
        if (L != 0 || R != 0) nz[w] = 1
        if (pl < 0 && L >= 0) { x = t - (L / (L - pl)) / 44100; if (!cl[w]) fl[w] = x; ll[w] = x; cl[w]++ }
        if (pr < 0 && R >= 0) { x = t - (R / (R - pr)) / 44100; if (!cr[w]) fr[w] = x; lr[w] = x; cr[w]++ }
        pl = L; pr = R; i++
    }
    END {
        windows = int(i / N); kind = ""
        for (w = 0; w < windows; w++) {
            if (!nz[w]) k = "silence"
            else if (db(sl[w], N) > -40 && db(sr[w], N) > -40) k = "sound"
            else k = "edge"
            if (k == kind) continue
            if (kind == "sound" || kind == "silence") run_end(w)
            kind = k; start = w
        }
        if (kind == "sound" || kind == "silence") run_end(windows)
    }'
}
