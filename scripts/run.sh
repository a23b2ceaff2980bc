#!/usr/bin/env bash
# Builds Tondel and runs it on its built-in demo disc; extra arguments go to tondel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTONDEL_TESTS=OFF -DTONDEL_BENCH=OFF >/dev/null
cmake --build build --target tondel
exec build/tondel "$@"
