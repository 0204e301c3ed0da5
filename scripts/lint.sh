#!/usr/bin/env bash
# Checks the C++ sources: every tracked .cpp and .h file must be as clang-format (.clang-format)
# writes it, and clang-tidy's bug-prone checks (.clang-tidy) must find nothing in any file of
# the native build. Prints what differs or what clang-tidy found; exits 1 when anything does.
# clang-tidy reads the compile commands of a configuration of its own in build-lint/ (nothing
# is built); a file that it found clean is not read again until anything that it reads of it
# changes (scripts/lint_tidy.py). The Windows and web layers are outside the native build, so
# clang-tidy does not see them; clang-format does.
# Usage: scripts/lint.sh [JOBS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${1:-$(nproc)}
out=build-lint
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
unformatted=$(printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -n 16 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' |
  sort -u)
if [ -n "$unformatted" ]; then
  echo "lint: $(echo "$unformatted" | wc -l) files differ from .clang-format (clang-format -i FILE mends one):"
  printf '  %s\n' $unformatted
  status=1
fi

cmake -S . -B $out -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' $out/compile_commands.json |
  grep -v "^$top/build" | sort -u)
if ! scripts/lint_tidy.py $out "$jobs" "${compiled[@]}" >$out/tidy.txt 2>$out/tidy-errors.txt; then
  echo "lint: clang-tidy could not be run:"
  cat $out/tidy-errors.txt
  status=1
fi
findings=$(grep -E '^/.*: (warning|error):' $out/tidy.txt | sort -u || true)
if [ -n "$findings" ]; then
  echo "lint: clang-tidy found $(echo "$findings" | wc -l) things:"
  echo "${findings//$top\//}"
  status=1
fi

[ "$status" -eq 0 ] && echo "lint: ${#sources[@]} files formatted, ${#compiled[@]} compiled files clean under clang-tidy"
exit "$status"
