#!/usr/bin/env bash
# Builds the web intro into build-web/site/ (the page, its scripts and the WebAssembly: every
# file it needs) and serves it on 127.0.0.1 with the two headers that make the page
# cross-origin isolated, which its threads need.
# Usage: scripts/web.sh [--build-only] [--build DIR] [--content DIR] [PORT]
# (--build: the build folder, build-web by default, the site in DIR/site; --content: the
# content folder to embed, as INTRO_CONTENT; JOBS=N builds with N jobs, all cores by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_only=false
port=8800
build=build-web
content=()
usage() { echo "usage: scripts/web.sh [--build-only] [--build DIR] [--content DIR] [PORT]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=true ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift ;;
    --content) [ $# -ge 2 ] || usage; content=("-DINTRO_CONTENT=$(realpath "$2")"); shift ;;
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
mkdir -p "$build"
if ! emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${content[@]}" \
    >"$build"/configure.log 2>&1; then
  cat "$build"/configure.log >&2
  exit 1
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target intro

site=$build/site
rm -rf "$site"
mkdir -p "$site"
cp platform/web/page/* "$site"/
cp "$build"/driver/intro.js "$build"/driver/intro.worker.js "$build"/driver/intro.wasm "$site"/
wasm_js=$(cat "$site"/intro.js "$site"/intro.worker.js "$site"/intro.wasm | wc -c)
echo "web.sh: site in $site (intro wasm + js: $((wasm_js / 1024)) KiB)"
$build_only && exit 0

exec python3 scripts/serve_site.py "$site" "$port"
