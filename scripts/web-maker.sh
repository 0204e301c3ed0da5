#!/usr/bin/env bash
# Builds the maker page into BUILD/maker/, beside the site that scripts/web.sh has built in
# BUILD/site/: the page, the asset generator, the content packer and the program packer
# compiled to WebAssembly as one program (tools/maker; their libraries from Debian's source packages:
# scripts/web-maker-libraries.sh), the generator's font, the intro's own tune, the Windows
# template (cross-built with MinGW-w64) and the site's files but its content, which the page
# writes each intro's content into as scripts/make-intro.sh does. The programs and the data are
# stored gzip-compressed; the page unpacks them.
# Usage: scripts/web-maker.sh BUILD   (JOBS=N builds with N jobs, all cores by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: scripts/web-maker.sh BUILD" >&2; exit 2; }
cd "$top"
build=$(realpath "$1")
jobs=${JOBS:-$(nproc)}
fail() { echo "web-maker.sh: $*" >&2; exit 1; }
# A step's output goes to a log, which is shown when the step fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "a build step failed: $*"; }
}

# Debian's emscripten wants the system python and finds its JavaScript optimiser's parser
# under /usr/share/nodejs.
export PATH=/usr/bin:$PATH
export NODE_PATH=/usr/share/nodejs
[ -d "$build/site" ] || fail "$build/site: no site to take the template from (scripts/web.sh builds it)"
scripts/install-packages.sh scripts/packages-make-intro.txt
scripts/web-maker-libraries.sh "$build/maker-libraries"
programs=$build/maker-programs
# Built for speed (-O3): the generator runs four times faster than built for size, for 35 kB
# more of the page.
quietly "$build/maker-configure.log" emcmake cmake -S . -B "$programs" \
  -DCMAKE_BUILD_TYPE=Release -DINTRO_MAKER=ON -DINTRO_TESTS=OFF \
  -DMAKER_LIBRARIES="$build/maker-libraries"
quietly "$build/maker-build.log" cmake --build "$programs" -j"$jobs" \
  --target intro-maker
win32=$build/win32
quietly "$build/win32-configure.log" cmake -S . -B "$win32" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
quietly "$build/win32-build.log" cmake --build "$win32" -j"$jobs" --target intro

maker=$build/maker
rm -rf "$maker"
mkdir -p "$maker/template"
cp platform/web/maker/* "$maker"/
packed() { gzip -9 -n -c "$1" >"$maker/$2.gz"; }
packed "$programs/tools/maker/intro-maker.js" intro-maker.js
packed "$programs/tools/maker/intro-maker.wasm" intro-maker.wasm
packed /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf DejaVuSans-Bold.ttf
packed assets/intro_module.xm intro_module.xm
packed "$win32/driver/intro-image.exe" intro-image.exe
packed "$win32/unpack_stub/unpack-stub.exe" unpack-stub.exe
# The site's files but its content block (site.json names it), and their list, which the page
# fetches.
block=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["content.bin"])' \
  "$build/site/site.json")
find "$build/site" -maxdepth 1 -type f ! -name "$block" -exec cp {} "$maker/template/" \;
(cd "$maker/template" && ls | python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))') \
  >"$maker/template.json"
echo "web-maker.sh: the maker in $maker ($(find "$maker" -type f -exec cat {} + | wc -c) bytes)"
