#!/usr/bin/env bash
# Installs what the project needs (Debian) and builds it into build/.
# Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

wanted=$(grep -v '^#' scripts/packages.txt | xargs)
missing=""
for p in $wanted; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: $missing"
  # The Windows program is tested under 32-bit Wine.
  case "$missing" in
    *:i386*) dpkg --print-foreign-architectures | grep -q i386 || $sudo dpkg --add-architecture i386 ;;
  esac
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
