#!/usr/bin/env bash
# Installs what the project needs (Debian) and builds it into build/.
# Usage: scripts/setup.sh [run|test] [extra cmake arguments]
#   run   the packages of packages-run.txt; builds the intro and intro-capture
#   test  those and the packages of packages-test.txt; builds everything with the tests (the
#         default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

purpose=test
case "${1:-}" in
  run | test) purpose=$1; shift ;;
esac
if [ "$purpose" = run ]; then
  lists="scripts/packages-run.txt"; configure="-DINTRO_TESTS=OFF"; targets="intro intro-capture"
else
  lists="scripts/packages-run.txt scripts/packages-test.txt"; configure="-DINTRO_TESTS=ON"
  targets="all"
fi

wanted=$(cat $lists | grep -v '^#' | xargs)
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

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $configure "$@" >/dev/null
cmake --build build -j"$(nproc)" --target $targets
