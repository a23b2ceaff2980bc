#!/usr/bin/env bash
# The sound test (sound.sh) on PipeWire, the sound server of a Debian 12 desktop: a private
# pipewire, WirePlumber and pipewire-pulse, and tondel's --audio pulse reaching it through
# the PulseAudio protocol. Skipped (status 77) where they are missing or do not start.
# Usage: sound_pipewire.sh path/to/tondel
set -euo pipefail
SOUND_SERVER=pipewire exec bash "$(dirname "$0")/sound.sh" "$@"
