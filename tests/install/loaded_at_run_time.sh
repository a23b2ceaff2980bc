#!/usr/bin/env bash
# The libraries loaded when first needed (sound servers, ALSA, libcurl, sd-bus) are not in
# either program's dynamic section: linked again, every start would load them and the
# libraries they need before main().
# Usage: loaded_at_run_time.sh path/to/program...
set -euo pipefail

command -v readelf >/dev/null || {
    echo "SKIP: readelf (binutils) is not installed"
    exit 77
}
(($# > 0)) || { echo "usage: loaded_at_run_time.sh path/to/program..."; exit 2; }
status=0
for program in "$@"; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || { echo "FAIL: $program: readelf shows no NEEDED library"; status=1; }
    linked=$(grep -E '^lib(curl|systemd|pulse|asound)[.-]' <<<"$needed" || true)
    if [ -n "$linked" ]; then
        echo "FAIL: $program needs, before main(): $(tr '\n' ' ' <<<"$linked")"
        status=1
    fi
done
((status == 0)) && echo "PASS"
exit "$status"
