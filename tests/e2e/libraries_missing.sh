#!/usr/bin/env bash
# End to end: libcurl and libsystemd are opened when first needed, so a drive whose copies
# of them cannot be opened (here, files in LD_LIBRARY_PATH that are no library) says so in
# one line each, in tondel-drive status where the look-up and the media controls are
# reported, and plays on.
# Usage: libraries_missing.sh path/to/tondel
set -euo pipefail

tondel=$(realpath "${1:?usage: libraries_missing.sh path/to/tondel}")
drive="$(dirname "$tondel")/tondel-drive"
version=$("$tondel" --version)
if [[ $version != *"title look-ups"* || $version != *"media controls"* ]]; then
    echo "SKIP: built without title look-ups or media controls"
    exit 77
fi
command -v dbus-daemon >/dev/null || {
    echo "SKIP: dbus-daemon is not installed"
    exit 77
}
source "$(dirname "$0")/lib/tmux.bash"
source "$(dirname "$0")/lib/drive_status.bash"

# A session bus, so that only the library keeps the media controls away.
start_session_bus
export XDG_CACHE_HOME="$WORK/cache"

mkdir "$WORK/lib"
echo "no library" >"$WORK/lib/libcurl.so.4"
echo "no library" >"$WORK/lib/libsystemd.so.0"
LD_LIBRARY_PATH="$WORK/lib" "$drive" serve --disc short --audio none --lookup musicbrainz \
    --lookup-server "http://127.0.0.1:9/ws/2" >"$WORK/drive.log" 2>&1 &
drive_pid=$!

expect_status "; lookup: the libcurl library (libcurl.so.4) cannot be loaded ($WORK/lib/libcurl.so.4: "
expect_status "no media controls (the systemd library (libsystemd.so.0) cannot be loaded ($WORK/lib/libsystemd.so.0: "
# Each said once, and nothing else is lost: the drive plays.
status=$("$drive" status)
[[ $(grep -o "cannot be loaded" <<<"$status" | wc -l) == 2 ]] || fail "status: $status"
"$drive" play >/dev/null
expect_status "playing track 1"
"$drive" off >/dev/null
wait "$drive_pid"
echo "PASS"
