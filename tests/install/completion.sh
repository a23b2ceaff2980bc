#!/usr/bin/env bash
# Asks the installed bash completion what it offers, as bash would when Tab is pressed: the
# options of both programs, the values of each, the built-in discs and image files.
# Usage: completion.sh COMPLETION_FILE
set -euo pipefail
script=$1
library=/usr/share/bash-completion/bash_completion
[[ -f $library ]] || {
    echo "SKIP: bash-completion is needed (scripts/install-deps.sh --tests)"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$library"
# shellcheck source=/dev/null
source "$script"
compopt() { :; } # only bash's own completion may call it

# offers WORD... : what Tab offers after the words given, the last being the one typed.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function=_tondel
    [[ $1 == tondel-drive ]] && function=_tondel_drive
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
    local wanted=$1
    shift
    local got
    got=$(offers "$@")
    [[ $got == "$wanted" ]] || fail "after '$*': offered '$got', wanted '$wanted'"
}

cd "$work"
touch album.cue live.nrg
expect '--audio --cdrom --deemphasis --disc --help --lookup --lookup-server --no-mouse --play --read --version ' tondel --
expect '--disc ' tondel --di
expect 'album.cue data demo empty enhanced live.nrg mixed short ' tondel --disc ''
expect 'album.cue ' tondel --disc al
expect 'alsa auto file: none pulse ' tondel --audio ''
expect 'file:album.cue ' tondel --audio file:alb
expect 'auto builtin nodrive none virtual ' tondel --cdrom ''
expect 'analog digital ' tondel --play ''
expect 'paranoia plain ' tondel --read ''
expect 'auto off ' tondel --deemphasis ''
expect '--deemphasis ' tondel-drive serve --de
expect 'gnudb musicbrainz off ' tondel --lookup ''
expect 'gnudb ' tondel-drive serve --lookup g
expect '--help --version close disc drives eject insert off remove serve status ' tondel-drive ''
expect 'data demo ' tondel-drive insert d
expect 'live.nrg ' tondel-drive insert l
expect '--read ' tondel-drive serve --r
expect 'auto ' tondel-drive serve --cdrom ''
echo "PASS"
