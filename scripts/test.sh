#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build (with the browser tests) and one under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak checking.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --browser

jobs=$(nproc)
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DORVA_SANITIZE=ON -DORVA_BUILD_BENCHMARKS=OFF
(cd build-asan && ctest --output-on-failure -j "$jobs" -LE browser)
