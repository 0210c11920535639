#!/usr/bin/env bash
# Installs what is missing, builds, and starts the WebAPI host on
# 127.0.0.1:5000 with its data under ./var. Arguments go to orva-webapi.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec build/server/orva-webapi "$@"
