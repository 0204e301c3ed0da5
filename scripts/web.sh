#!/usr/bin/env bash
# Builds the web intro into build-web/site/ (the page, its scripts and the WebAssembly: every
# file it needs, all but the page named by their content, with site.json naming them) and
# serves it on 127.0.0.1 as a plain static server does. Beside it, the maker page in
# build-web/maker/ (scripts/web-maker.sh), served on /maker/.
# Usage: scripts/web.sh [--build-only] [--no-maker] [--build DIR] [--content DIR] [PORT]
# (--build: the build folder, build-web by default, the site in DIR/site; --content: the
# content folder to embed, as INTRO_CONTENT; --no-maker builds the site alone; JOBS=N builds
# with N jobs, all cores by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_only=false
maker=true
port=8800
build=build-web
content=()
content_dir=$top/assets
usage() {
  echo "usage: scripts/web.sh [--build-only] [--no-maker] [--build DIR] [--content DIR] [PORT]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=true ;;
    --no-maker) maker=false ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift ;;
    --content) [ $# -ge 2 ] || usage; content_dir=$(realpath "$2")
               content=("-DINTRO_CONTENT=$content_dir"); shift ;;
    [0-9]*) port=$1 ;;
    *) usage ;;
  esac
  shift
done

if ! command -v emcc >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q emscripten
fi

# Debian's emscripten wants the system python and finds its JavaScript optimiser's parser
# under /usr/share/nodejs.
export PATH=/usr/bin:$PATH
export NODE_PATH=/usr/share/nodejs
# Built for size (-Os): the site is downloaded by every visitor.
mkdir -p "$build"
if ! emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel "${content[@]}" \
    >"$build"/configure.log 2>&1; then
  cat "$build"/configure.log >&2
  exit 1
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target intro content_block

site=$build/site
scripts/web-site.sh "$build"/driver "$build"/assets/content.block "$content_dir"/intro_name.txt \
  "$site"
echo "web.sh: site in $site ($(cat "$site"/* | wc -c) bytes)"
$maker && JOBS=${JOBS:-$(nproc)} scripts/web-maker.sh "$build"
$build_only && exit 0

maker_option=()
$maker && maker_option=(--maker "$build/maker")
exec python3 scripts/serve_site.py "${maker_option[@]}" "$site" "$port"
