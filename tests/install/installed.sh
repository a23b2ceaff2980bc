#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR under the prefix /usr, then checks what landed:
# exactly the expected files, an installed tondel that runs and names its version, manual
# pages that groff and man read without one warning, and every option of --help in the page.
# Usage: installed.sh BUILD_DIR VERSION WITH_DRIVE(0|1)
set -euo pipefail
build=$1 version=$2 with_drive=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v groff >/dev/null && command -v man >/dev/null || {
    echo "SKIP: groff and man-db are needed (scripts/install-deps.sh --tests)"
    exit 77
}

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install: $(cat "$work/install.log")"

expected=(usr/bin/tondel usr/share/man/man1/tondel.1.gz usr/share/doc/tondel/README.md
    usr/share/doc/tondel/copyright usr/share/doc/tondel/changelog.gz
    usr/share/applications/tondel.desktop usr/share/bash-completion/completions/tondel)
if [[ $with_drive == 1 ]]; then
    expected+=(usr/bin/tondel-drive usr/share/man/man1/tondel-drive.1.gz
        usr/share/bash-completion/completions/tondel-drive
        usr/lib/systemd/user/tondel-drive.socket usr/lib/systemd/user/tondel-drive.service)
fi
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the expected set (< expected, > installed)"
[[ -x $root/usr/bin/tondel ]] || fail "tondel is not executable"

line=$("$root/usr/bin/tondel" --version) || fail "installed tondel --version failed"
[[ $line == "tondel $version (sound: "*"; images: "*")" ]] || fail "--version: $line"

for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff failed on $page: $warnings"
    [[ -z $warnings ]] || fail "groff warns on $(basename "$page"): $warnings"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [[ -z $warnings ]] || fail "man warns on $(basename "$page"): $warnings"
    zgrep -q "^\.TH .* \"tondel $version\" " "$page" || fail "$(basename "$page") names no version $version"
done

# The page gives every option the program knows an item of its own.
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tondel.1.gz" 2>/dev/null)
options=$("$root/usr/bin/tondel" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
    grep -qE -- "^ {7}(-[a-z], )?$option( |,|\$)" <<<"$page" || fail "tondel(1) has no item for $option"
done

# The changelog's newest entry is this version; the copyright file is machine-readable.
zcat "$root/usr/share/doc/tondel/changelog.gz" | head -n 1 | grep -q "^tondel ($version) " ||
    fail "changelog.gz does not open with $version"
grep -qx 'License: GPL-3.0-or-later' "$root/usr/share/doc/tondel/copyright" ||
    fail "the copyright file names no licence"
if command -v desktop-file-validate >/dev/null; then
    verdict=$(desktop-file-validate "$root/usr/share/applications/tondel.desktop" 2>&1) ||
        fail "desktop-file-validate: $verdict"
fi
bash "$(dirname "$0")/completion.sh" "$root/usr/share/bash-completion/completions/tondel" ||
    [[ $? == 77 ]] || fail "the bash completion (above)"

if [[ $with_drive == 1 ]]; then
    units=$root/usr/lib/systemd/user
    grep -qx 'ListenSequentialPacket=%t/tondel/drive.sock' "$units/tondel-drive.socket" &&
        grep -qx 'SocketMode=0600' "$units/tondel-drive.socket" &&
        grep -qx 'DirectoryMode=0700' "$units/tondel-drive.socket" ||
        fail "the socket unit: $(cat "$units/tondel-drive.socket")"
    grep -qx 'ExecStart=/usr/bin/tondel-drive serve' "$units/tondel-drive.service" ||
        fail "the service unit: $(cat "$units/tondel-drive.service")"
    if command -v systemd-analyze >/dev/null; then
        # A user manager needs a runtime folder, which a test machine may not give it; one
        # that cannot start at all (no user session, an old systemd with --root) is said.
        mkdir -p -m 700 "$work/run"
        if ! verdict=$(XDG_RUNTIME_DIR="$work/run" systemd-analyze verify --user \
            --root="$root" "$units/tondel-drive.socket" "$units/tondel-drive.service" 2>&1); then
            grep -q "Failed to initialize" <<<"$verdict" ||
                fail "systemd-analyze verify: $verdict"
            echo "systemd-analyze verify not run here: $verdict"
        fi
        # The sandbox keeps the service's exposure low (9.8 of 10 without one).
        if ! exposure=$(cd "$units" && XDG_RUNTIME_DIR="$work/run" systemd-analyze security \
            --offline=yes --user --threshold=20 tondel-drive.service 2>&1); then
            grep -q "Overall exposure" <<<"$exposure" &&
                fail "the service's exposure is over 2.0: $(grep Overall <<<"$exposure")"
            echo "systemd-analyze security not run here: $(tail -n 1 <<<"$exposure")"
        fi
    fi
fi
echo "PASS"
