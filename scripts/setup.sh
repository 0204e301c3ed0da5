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

# shellcheck disable=SC2086
scripts/install-packages.sh $lists

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $configure "$@" >/dev/null
cmake --build build -j"$(nproc)" --target $targets
