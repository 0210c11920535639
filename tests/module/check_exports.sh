#!/usr/bin/env bash
# Compares the dynamic symbols the module defines with the names listed as
# global in its export map.
set -euo pipefail
module=$1
map=$2
expected=$(sed -n '/global:/,/local:/p' "$map" | grep -E '^\s+[A-Za-z_][A-Za-z0-9_]*;' |
           tr -d ' ;' | sort)
actual=$(nm -D --defined-only "$module" | awk '{print $3}' | sed 's/@.*//' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ from $map"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: $(echo $actual)"
