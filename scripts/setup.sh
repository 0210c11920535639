#!/usr/bin/env bash
# Installs the Debian packages the build, the server and the tests need.
# Asks apt only for what is missing, so a second run is quick and offline.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libjsoncpp-dev libre2-dev libcurl4-openssl-dev libsodium-dev
  libcpp-httplib-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  curl
)
if [ "${1:-}" = "--browser" ]; then
  packages+=(chromium nodejs)
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
if [ "${1:-}" = "--browser" ] && ! command -v npm >/dev/null 2>&1; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq npm
fi
