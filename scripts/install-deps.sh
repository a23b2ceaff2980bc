#!/usr/bin/env bash
# Installs the Debian packages Tondel needs to build and test, when any is missing.
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev tmux)
# Sound: the PulseAudio and ALSA back ends are built when these are present.
packages+=(pkg-config libpulse-dev libasound2-dev)
# Hardware drives and NRG images: libcdio, with its cdda and paranoia readers.
packages+=(libcdio-dev libcdio-cdda-dev libcdio-paranoia-dev)
# terminfo (libtinfo): the terminal's own alternate screen, cursor, colours and mouse.
packages+=(libncurses-dev)
# libdiscid: the disc IDs the disc databases key a disc by.
packages+=(libdiscid-dev)
# libcurl and nlohmann's JSON reader: title look-ups in MusicBrainz and gnudb.
packages+=(libcurl4-openssl-dev nlohmann-json3-dev)
# sd-bus (libsystemd): the drive's media controls on the session bus.
packages+=(libsystemd-dev)
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang libclang-rt-14-dev)
  # The style checks: formatting and the static checks of .clang-tidy.
  packages+=(clang-format clang-tidy)
  # The include-cycle check of the platform's folders.
  packages+=(python3)
  # A private sound server with a null sink, its recorder, ALSA's pulse device, and sox to
  # measure what was recorded.
  packages+=(pulseaudio pulseaudio-utils libasound2-plugins sox)
  # The same test on PipeWire, as Debian 12's desktop has it: pipewire-pulse serves the
  # PulseAudio protocol, WirePlumber links the streams on a private session bus.
  packages+=(pipewire pipewire-pulse wireplumber dbus-daemon)
  # The install and package tests: groff and man to read the manual pages with warnings on,
  # dpkg-dev for cpack's dpkg-shlibdeps.
  packages+=(groff-base man-db dpkg-dev)
  # The package's checks: lintian, hardening-check (devscripts), desktop-file-validate, and
  # bash-completion to ask the completion what it offers.
  packages+=(lintian devscripts desktop-file-utils bash-completion)
  # systemd-socket-activate starts the drive as its socket unit would; systemd-analyze
  # checks the units.
  packages+=(systemd)
  # cd-info and cdda-player: the hardware-drive test double is checked against them and the
  # benchmarks compare with cdda-player.
  packages+=(libcdio-utils)
  # The media controls' test: a private session bus, dbus-monitor to watch its signals, and
  # playerctl to press its buttons.
  packages+=(dbus-daemon dbus-bin playerctl)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
