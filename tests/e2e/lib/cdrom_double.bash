# Shared by the scripts that run a program against the CD drive test double
# (tests/cdrom_double/README.md): source it after tmux.bash, then call cdrom_double_setup
# with the build folder. The drive is $WORK/cdrom (a link to /dev/full); CDROM_DOUBLE_ENV
# holds the assignments to put before the program (env "${CDROM_DOUBLE_ENV[@]}" prog ...).
# A build without libcdio has no double: the script is skipped (status 77).
cdrom_double_setup() {
    local lib="$1/libtondel_cdrom_double.so" asan preload
    [ -f "$lib" ] || {
        echo "SKIP: no CD drive double in $1 (it is built with libcdio)"
        exit 77
    }
    CDROM_DOUBLE_DEVICE="$WORK/cdrom"
    CDROM_DOUBLE_CONTROL="$WORK/cdrom.control"
    CDROM_DOUBLE_LOG="$WORK/cdrom.log"
    ln -sf /dev/full "$CDROM_DOUBLE_DEVICE"
    # A sanitizer build's double needs the ASan runtime loaded before it.
    preload=$lib
    asan=$(ldd "$lib" | awk '/libasan/ { print $3 }')
    [ -z "$asan" ] || preload="$asan:$lib"
    CDROM_DOUBLE_ENV=("TONDEL_CDROM_DOUBLE_DEVICE=$CDROM_DOUBLE_DEVICE"
        "TONDEL_CDROM_DOUBLE_CONTROL=$CDROM_DOUBLE_CONTROL"
        "TONDEL_CDROM_DOUBLE_LOG=$CDROM_DOUBLE_LOG" "LD_PRELOAD=$preload")
}

# Replaces the control file with the lines given (a new file each time, so the double sees it).
cdrom_double_control() {
    printf '%s\n' "$@" >"$CDROM_DOUBLE_CONTROL.new"
    mv "$CDROM_DOUBLE_CONTROL.new" "$CDROM_DOUBLE_CONTROL"
}

# Waits up to $2 seconds (default 5) until the double's log has a line matching the regular
# expression $1.
wait_for_request() {
    local deadline=$((SECONDS + ${2:-5}))
    until grep -qE -- "$1" "$CDROM_DOUBLE_LOG" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "the drive was never sent /$1/"
        sleep 0.05
    done
}

# For a benchmark that measures a program on the double beside cdda-player (which plays the
# double too): the double set up for build $1, cdda-player there, DOUBLE_ENV filled.
cdrom_double_beside_cdda() {
    cdrom_double_setup "$1"
    command -v cdda-player >/dev/null || fail "cdda-player is not installed (libcdio-utils)"
    cdrom_double_measured_env
}

# Fills DOUBLE_ENV for a program whose cost is measured on the double: the node and the
# preload alone, since the log and the control file would cost every request a file
# operation.
cdrom_double_measured_env() {
    local assignment
    DOUBLE_ENV=()
    for assignment in "${CDROM_DOUBLE_ENV[@]}"; do
        [[ $assignment == TONDEL_CDROM_DOUBLE_DEVICE=* || $assignment == LD_PRELOAD=* ]] &&
            DOUBLE_ENV+=("$assignment")
    done
    return 0
}
