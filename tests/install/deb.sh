#!/usr/bin/env bash
# Builds the .deb with cpack into a scratch folder and reads it back with dpkg-deb: its name,
# version, maintainer, description and the libraries dpkg-shlibdeps found, and its files.
# Then lintian finds no error in it, and hardening-check passes on the programs of a hardened
# build.
# Usage: deb.sh BUILD_DIR VERSION WITH_DRIVE(0|1) HARDENED(0|1)
set -euo pipefail
build=$1 version=$2 with_drive=$3 hardened=${4:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || {
    echo "SKIP: dpkg-dev is needed (scripts/install-deps.sh --tests)"
    exit 77
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/tondel_"$version"_*.deb)
[[ -f ${debs[0]} ]] || fail "no tondel_${version}_*.deb: $(ls "$work")"
deb=${debs[0]}

info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tondel ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Maintainer) == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == *"audio CD player"* ]] || fail "Description: $(field Description)"
# dpkg-shlibdeps read the programs: the C runtime, and the C++ runtime only where a program
# loads it (the sanitizer builds; the others carry their own copy). The sound libraries are
# loaded when sound is first opened, so the programs do not link them; the package
# recommends the one of each back end built in.
depends=$(field Depends)
[[ $depends == *"libc6 ("* ]] || fail "Depends lacks libc6: $depends"
# (Read whole first: grep -q would end ldd early, and pipefail then reads that as no match.)
programs=("$build/tondel")
[[ $with_drive == 1 ]] && programs+=("$build/tondel-drive")
loaded=$(ldd "${programs[@]}")
if [[ $loaded == *libstdc++* ]]; then
    [[ $depends == *"libstdc++6 ("* ]] || fail "Depends lacks libstdc++6: $depends"
else
    [[ $depends != *libstdc++6* ]] || fail "Depends names libstdc++6, which no program loads: $depends"
fi
! ldd "$build/tondel" | grep -qE 'libpulse|libasound' || fail "tondel links a sound library"
recommends=$(field Recommends 2>/dev/null || true)
backends=$("$build/tondel" --version)
if [[ $backends == *"sound: pulse"* ]]; then
    [[ $recommends == *libpulse0* ]] || fail "Recommends lacks libpulse0: $recommends"
fi
if [[ $backends == *" alsa "* ]]; then
    [[ $recommends == *"libasound2 | libasound2t64"* ]] ||
        fail "Recommends lacks libasound2 or its Debian 13 name: $recommends"
fi
# libcurl and libsystemd are opened when first needed too: dpkg-shlibdeps does not see them.
if [[ $backends == *"title look-ups"* ]]; then
    [[ $recommends == *"libcurl4 | libcurl4t64"* ]] || fail "Recommends lacks libcurl4: $recommends"
fi
if [[ $backends == *"media controls"* ]]; then
    [[ $recommends == *libsystemd0* ]] || fail "Recommends lacks libsystemd0: $recommends"
fi

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
wanted=(./usr/bin/tondel ./usr/share/man/man1/tondel.1.gz ./usr/share/doc/tondel/README.md
    ./usr/share/doc/tondel/copyright ./usr/share/doc/tondel/changelog.gz
    ./usr/share/applications/tondel.desktop ./usr/share/bash-completion/completions/tondel)
if [[ $with_drive == 1 ]]; then
    wanted+=(./usr/bin/tondel-drive ./usr/share/man/man1/tondel-drive.1.gz
        ./usr/lib/systemd/user/tondel-drive.socket ./usr/lib/systemd/user/tondel-drive.service)
fi
for file in "${wanted[@]}"; do
    grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file: $contents"
done
files=$(grep -v '/$' <<<"$contents")
if grep -qv '^\./usr/' <<<"$files"; then
    fail "files outside /usr: $contents"
fi

if command -v lintian >/dev/null; then
    # Errors fail; warnings are shown (an unstripped sanitizer build may have some).
    report=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1) || true
    grep -q '^E:' <<<"$report" && fail "lintian: $report"
    [[ -z $report ]] || echo "lintian: $report"
else
    echo "lintian not installed: not run"
fi
if [[ $hardened == 1 ]]; then
    command -v hardening-check >/dev/null || fail "hardening-check (devscripts) is needed"
    dpkg-deb -x "$deb" "$work/unpacked"
    programs=("$work/unpacked/usr/bin/tondel")
    [[ $with_drive == 1 ]] && programs+=("$work/unpacked/usr/bin/tondel-drive")
    # Control-flow protection needs every object marked, and the C++ runtime linked in
    # statically is not; the five checks Debian's hardening=+all gives are all made.
    verdict=$(hardening-check --nocfprotection "${programs[@]}") ||
        fail "hardening-check: $verdict"
fi
echo "$info" | sed -n '/Package:/,$p'
echo "PASS"
