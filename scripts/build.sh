#!/usr/bin/env bash
# Configures and builds into DIR (default build/). Extra arguments go to
# cmake, e.g. -DORVA_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
