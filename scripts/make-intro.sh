#!/usr/bin/env bash
# Makes your own intro: the intro with your name in its logo, title and question, your four
# pages, your scroller text and your XM tune, for Linux, Windows and the web.
# Usage: scripts/make-intro.sh [--name NAME] [--pages FILE] [--scroller FILE] [--tune FILE.xm]
#                              [--logo FILE.png] [--sheet FILE.png] [--video] --out DIR [--force]
#        scripts/make-intro.sh [--name NAME] [--pages FILE] ... --sheet FILE.png
# --logo puts a picture of your own (a PNG of up to 512 x 179 pixels) in place of the logo
# drawn from the name. --sheet draws the logo and the four pages as the intro shows them into
# one picture; without --out that is all it does, in a second once the asset generator is built.
# What is left out keeps the intro's own. DIR receives `intro` (Linux), `intro.exe` (Windows),
# `site/` (the web page and its files), `content/` (the content folder the three carry) and,
# with --video, `intro.mp4` (the first 10 s with the sound). A bad input is told in one line
# naming the file and the place, with exit code 1, and DIR stays as it was; DIR must be new or
# empty, unless --force (which writes over the files of an earlier intro there and leaves the
# others alone).
# The three programs are templates that take their content as data: the first run builds them
# in build-intro/ (and again when the sources change), installing what that needs
# (scripts/packages-run.txt and scripts/packages-make-intro.txt); every run then checks the
# inputs, packs the content into one block and writes it into the three, in a second or so.
# Runs at once each work in a folder of their own; one that finds the templates being built
# waits for them. JOBS=N builds the templates with N jobs (all cores by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
me=make-intro.sh
video_seconds=10
windows_limit=65536

usage() {
  echo "usage: scripts/$me [--name NAME] [--pages FILE] [--scroller FILE] [--tune FILE.xm]" \
       "[--logo FILE.png] [--sheet FILE.png] [--video] (--out DIR [--force] | --sheet FILE.png)" >&2
  exit 2
}
fail() { echo "$me: $*" >&2; exit 1; }
quoted() { printf '%q' "$1"; }

# The generator runs where the caller is, so that its messages name the files as given.
caller=$(pwd)
generator_options=()
tune=$top/assets/intro_module.xm
out=""
force=false
video=false
sheet=""
while [ $# -gt 0 ]; do
  case "$1" in
    --name | --pages | --scroller | --logo) [ $# -ge 2 ] || usage
      generator_options+=("$1" "$2"); shift ;;
    --sheet) [ $# -ge 2 ] || usage; generator_options+=("$1" "$2"); sheet=$2; shift ;;
    --tune) [ $# -ge 2 ] || usage; tune=$2; shift ;;
    --out) [ $# -ge 2 ] || usage; out=$(realpath -m -- "$2"); shift ;;
    --force) force=true ;;
    --video) video=true ;;
    *) usage ;;
  esac
  shift
done
[ -n "$out" ] || [ -n "$sheet" ] || usage

build=$top/build-intro
[ -n "$out" ] && case "$out/" in
  "$build"/*) fail "$out: is inside $build, the script's own folder: choose another --out" ;;
esac
if [ -n "$out" ] && { [ -e "$out" ] || [ -L "$out" ]; }; then
  [ -d "$out" ] || fail "$out: exists and is not a folder"
  if [ -n "$(ls -A "$out")" ] && ! $force; then
    fail "$out: exists and is not empty (--force writes over an earlier intro there)"
  fi
fi

cd "$top"
mkdir -p "$build/runs"
# This run's own folder: what it makes waits there until everything is made.
run=$(mktemp -d "$build/runs/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'echo "$me: interrupted; nothing was written into ${out:-any folder}" >&2; exit 130' INT TERM
log=$run/make-intro.log
# A step's output goes to the log, which is shown when the step fails.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    cp "$log" "$build/failed-run.log"
    fail "a build step failed: $* (the whole log: $build/failed-run.log)"
  fi
}

# The templates: the native build (with the asset generator and the packer), the Windows
# build and the web build, each of the intro's own content. They are fresh while no source is
# newer than the stamp, which also names the checkout they were built in.
native=$build/native
win32=$build/win32
web=$build/web
stamp=$build/templates.stamp
sources=(CMakeLists.txt assets cmake driver gfx mixer module platform replay tools)
templates_fresh() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$top" ] &&
    [ -z "$(find "${sources[@]}" -newer "$stamp" -print -quit)" ]
}
# build-intro/ made by a checkout in another folder: its builds are removed, to be made afresh.
leave_moved_builds() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$top" ] || return 0
  echo "$me: the checkout has moved from $(cat "$stamp"): building the templates afresh"
  rm -rf "$native" "$win32" "$web" "$stamp"
}
build_templates() {
  leave_moved_builds
  echo "$me: building the templates (once, and again when the sources change)"
  scripts/install-packages.sh scripts/packages-run.txt scripts/packages-make-intro.txt
  local jobs=${JOBS:-$(nproc)}
  echo "$top" >"$stamp.next"
  quietly cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF \
    -DINTRO_ASSETGEN=ON
  quietly cmake --build "$native" -j"$jobs" --target assetgen assetpack intro_template \
    intro-capture_template
  quietly cmake -S . -B "$win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release
  quietly cmake --build "$win32" -j"$jobs" --target intro
  quietly env JOBS="$jobs" scripts/web.sh --build-only --no-maker --build "$web"
  mv "$stamp.next" "$stamp"
}

# The sheet alone needs only the asset generator, whose build is the native template build's
# first step.
if [ -z "$out" ]; then
  exec 9>"$build/templates.lock"
  flock 9
  leave_moved_builds
  if [ ! -x "$native/tools/assetgen/assetgen" ] || ! templates_fresh; then
    echo "$me: building the asset generator"
    scripts/install-packages.sh scripts/packages-run.txt scripts/packages-make-intro.txt
    quietly cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF \
      -DINTRO_ASSETGEN=ON
    quietly cmake --build "$native" -j"${JOBS:-$(nproc)}" --target assetgen
  fi
  if ! message=$(cd "$caller" && "$native/tools/assetgen/assetgen" \
      "${generator_options[@]}" --tune "$tune" 2>&1 >/dev/null); then
    fail "${message#assetgen: }"
  fi
  echo "$me: the sheet is in $sheet"
  exit 0
fi

# Every run uses the templates under a shared lock; building them takes it alone, so a run
# that finds them being built waits, and none is rebuilt while another run reads it.
exec 9>"$build/templates.lock"
flock -s 9
if ! templates_fresh; then
  flock -u 9
  flock -n 9 || { echo "$me: waiting for another run that builds the templates"; flock 9; }
  templates_fresh || build_templates
  flock -s 9
fi

# Every input is checked before anything is written; the generator's message names the file
# and the place.
content=$run/content
if ! message=$(cd "$caller" && "$native/tools/assetgen/assetgen" --write "$content" \
    "${generator_options[@]}" --tune "$tune" 2>&1 >/dev/null); then
  fail "${message#assetgen: }"
fi
# What the generator says of inputs that it takes (a tune cut short) is told as well.
[ -z "$message" ] || echo "$me: ${message#assetgen: }" >&2
block=$run/content.block
quietly "$native/tools/assetpack/assetpack" --content "$content" "$block"

# The block written into the three templates, as the build writes its own content into them.
stage=$run/stage
mkdir -p "$stage"
quietly objcopy --update-section intro_content="$block" "$native/driver/intro-template" \
  "$stage/intro"
quietly "$win32/driver/host/exepack" --content "$block" "$win32/driver/intro-image.exe" \
  "$win32/unpack_stub/unpack-stub.exe" "$stage/intro.exe"
quietly scripts/web-site.sh "$web/driver" "$block" "$content/intro_name.txt" "$stage/site"
cp -r "$content" "$stage/content"
if $video; then
  echo "$me: capturing ${video_seconds} s of video"
  quietly objcopy --update-section intro_content="$block" \
    "$native/tools/intro-capture/intro-capture-template" "$run/intro-capture"
  quietly "$run/intro-capture" --seconds "$video_seconds" --video "$stage/intro.mp4"
fi

# --force writes over what an earlier run made and leaves every other file in DIR alone.
mkdir -p "$out" || fail "$out: cannot make the folder"
trap '' INT TERM
for made in intro intro.exe site intro.mp4 content; do
  rm -rf "${out:?}/$made"
  [ -e "$stage/$made" ] && mv "$stage/$made" "$out/$made"
done

size() { stat -c %s "$1"; }
grouped() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }
site_size=$(find "$out/site" -type f -exec cat {} + | wc -c)
exe_size=$(size "$out/intro.exe")
echo "$me: your intro is in $out:"
echo "  intro      the Linux program, $(size "$out/intro") bytes"
echo "  intro.exe  the Windows program, $exe_size bytes"
echo "  site/      the web site, $site_size bytes (serve it:" \
     "python3 $(quoted "$top/scripts/serve_site.py") $(quoted "$out/site"))"
$video && echo "  intro.mp4  the first ${video_seconds} s with the sound"
echo "  content/   what the three carry (cmake -DINTRO_CONTENT=$(quoted "$out/content")" \
     "builds it again)"

# The tune is the block's last stream: its packed size is the last word of the 52-byte header
# (assets/content_block.h).
if [ "$exe_size" -gt "$windows_limit" ]; then
  tune_packed=$(od -An -tu4 -j48 -N4 "$block" | tr -d ' ')
  rest=$((exe_size - tune_packed))
  # Two decimals near the limit, where one would read "1.0 times".
  times=$(awk -v a="$exe_size" -v b="$windows_limit" \
    'BEGIN { printf (a / b < 2 ? "%.2f" : "%.1f"), a / b }')
  echo "$me: intro.exe is $(grouped "$exe_size") bytes, $times times the $(grouped "$windows_limit")" \
       "of a 64k intro; the tune is $(grouped "$tune_packed") bytes of it (packed):" \
       "a tune that packs to at most $(grouped $((windows_limit - rest))) bytes brings it under" >&2
fi
