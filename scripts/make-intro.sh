#!/usr/bin/env bash
# Makes your own intro: the intro with your name in its logo, title and question, your four
# pages, your scroller text and your XM tune, for Linux, Windows and the web, plus a 10 s video.
# Usage: scripts/make-intro.sh [--name NAME] [--pages FILE] [--scroller FILE] [--tune FILE.xm]
#                              --out DIR [--force]
# What is left out keeps the intro's own. DIR receives `intro` (Linux), `intro.exe` (Windows),
# `site/` (the web page and its files), `intro.mp4` and `content/` (the content folder the
# three embed). A bad input is told in one line naming the file and the place, with exit code
# 1, and DIR stays as it was; DIR must be new or empty, unless --force (which writes over the
# files of an earlier intro there and leaves the others alone).
# It installs what it needs (scripts/packages-run.txt and scripts/packages-make-intro.txt) and
# builds in build-intro/ (JOBS=N builds with N jobs, all cores by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
me=make-intro.sh
video_seconds=10

usage() {
  echo "usage: scripts/$me [--name NAME] [--pages FILE] [--scroller FILE] [--tune FILE.xm]" \
       "--out DIR [--force]" >&2
  exit 2
}
fail() { echo "$me: $*" >&2; exit 1; }

# The generator runs where the caller is, so that its messages name the files as given.
caller=$(pwd)
generator_options=()
tune=$top/assets/intro_module.xm
out=""
force=false
while [ $# -gt 0 ]; do
  case "$1" in
    --name | --pages | --scroller) [ $# -ge 2 ] || usage; generator_options+=("$1" "$2"); shift ;;
    --tune) [ $# -ge 2 ] || usage; tune=$2; shift ;;
    --out) [ $# -ge 2 ] || usage; out=$(realpath -m -- "$2"); shift ;;
    --force) force=true ;;
    *) usage ;;
  esac
  shift
done
[ -n "$out" ] || usage
if [ -e "$out" ] || [ -L "$out" ]; then
  [ -d "$out" ] || fail "$out: exists and is not a folder"
  if [ -n "$(ls -A "$out")" ] && ! $force; then
    fail "$out: exists and is not empty (--force writes over an earlier intro there)"
  fi
fi

cd "$top"
jobs=${JOBS:-$(nproc)}
build=$top/build-intro
content=$build/content
mkdir -p "$build"
log=$build/make-intro.log
: >"$log"
# A step's output goes to the log, which is shown when the step fails.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "a build step failed: $* (the whole log: $log)"
  fi
}

scripts/install-packages.sh scripts/packages-run.txt scripts/packages-make-intro.txt

# The native build holds the asset generator too. Its content folder starts as the intro's
# own, so that the generator can be built before it has written one.
if [ ! -e "$content/intro_name.txt" ]; then
  mkdir -p "$content"
  cp assets/*.bin assets/*.txt assets/*.xm "$content"/
fi
native=$build/native
quietly cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF \
  -DINTRO_ASSETGEN=ON -DINTRO_CONTENT="$content"
quietly cmake --build "$native" -j"$jobs" --target assetgen

# Every input is checked before anything is written; the generator's message names the file
# and the place. A file that did not change keeps its time, so nothing is embedded again.
next=$build/content-next
rm -rf "$next"
if ! message=$(cd "$caller" && "$native/tools/assetgen/assetgen" --write "$next" \
    "${generator_options[@]}" --tune "$tune" 2>&1 >/dev/null); then
  fail "${message#assetgen: }"
fi
for file in "$next"/*; do
  cmp -s "$file" "$content/${file##*/}" || cp "$file" "$content/"
done
rm -rf "$next"

# Everything is made here first and moved to DIR once it is all there.
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage"
trap 'rm -rf "$stage"' EXIT

echo "$me: building the native program"
quietly cmake --build "$native" -j"$jobs" --target intro intro-capture
cp "$native/driver/intro" "$stage/intro"

echo "$me: building the Windows program"
win32=$build/win32
quietly cmake -S . -B "$win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DINTRO_CONTENT="$content"
quietly cmake --build "$win32" -j"$jobs" --target intro
cp "$win32/driver/intro.exe" "$stage/intro.exe"

echo "$me: building the web site"
quietly env JOBS="$jobs" scripts/web.sh --build-only --build "$build/web" --content "$content"
cp -r "$build/web/site" "$stage/site"

echo "$me: capturing ${video_seconds} s of video"
quietly "$native/tools/intro-capture/intro-capture" --seconds "$video_seconds" \
  --video "$stage/intro.mp4"
cp -r "$content" "$stage/content"

# --force writes over what an earlier run made and leaves every other file in DIR alone.
mkdir -p "$out" || fail "$out: cannot make the folder"
for made in intro intro.exe site intro.mp4 content; do
  rm -rf "${out:?}/$made"
  mv "$stage/$made" "$out/$made"
done
rm -rf "$stage"

size() { stat -c %s "$1"; }
site_size=$(find "$out/site" -type f -exec cat {} + | wc -c)
echo "$me: your intro is in $out:"
echo "  intro      the Linux program, $(size "$out/intro") bytes"
echo "  intro.exe  the Windows program, $(size "$out/intro.exe") bytes"
echo "  site/      the web site, $site_size bytes (serve it: python3 scripts/serve_site.py $out/site)"
echo "  intro.mp4  the first ${video_seconds} s with the sound"
echo "  content/   what the three embed (cmake -DINTRO_CONTENT=$out/content builds it again)"
