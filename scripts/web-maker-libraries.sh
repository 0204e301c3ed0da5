#!/usr/bin/env bash
# Builds the libraries that the asset generator needs (FreeType, libpng and zlib) for
# WebAssembly, from Debian's source packages, into DIR/include and DIR/lib: the maker page runs
# the generator in the browser, with the same FreeType as the native build's, so that it draws
# the same logo and fonts. Does nothing when DIR holds them already.
# Usage: scripts/web-maker-libraries.sh DIR   (JOBS=N builds with N jobs, all cores by default)
# apt-get source needs a deb-src line for bookworm; one is added when there is none.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: scripts/web-maker-libraries.sh DIR" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
[ -f "$out/lib/libfreetype.a" ] && [ -f "$out/lib/libpng16.a" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! apt-get source --print-uris freetype >/dev/null 2>&1; then
  echo "web-maker-libraries.sh: adding Debian's source packages to apt's sources"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
    'Suites: bookworm bookworm-updates' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    $sudo tee /etc/apt/sources.list.d/intro-deb-src.sources >/dev/null
  $sudo apt-get update -q
fi

sources=$out/sources
rm -rf "$sources"
mkdir -p "$sources"
(cd "$sources" && apt-get source -q freetype libpng1.6 zlib >apt-source.log 2>&1) || {
  cat "$sources/apt-source.log" >&2; exit 1; }
source_of() { find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

export PATH=/usr/bin:$PATH
export NODE_PATH=/usr/share/nodejs
jobs=${JOBS:-$(nproc)}
# Each library: configured for WebAssembly, static, without its programs and tests.
build_library() {
  local name=$1 source=$2
  shift 2
  emcmake cmake -S "$source" -B "$sources/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF "$@" >"$sources/$name.log" 2>&1 &&
    cmake --build "$sources/build-$name" -j"$jobs" >>"$sources/$name.log" 2>&1 &&
    cmake --install "$sources/build-$name" >>"$sources/$name.log" 2>&1 || {
      tail -n 40 "$sources/$name.log" >&2; exit 1; }
}
# zlib's own configure (Debian's source leaves out the files its CMake build wants for Windows).
zlib=$(source_of zlib)
(cd "$zlib" && emconfigure ./configure --static --prefix="$out" && emmake make -j"$jobs" install) \
  >"$sources/zlib.log" 2>&1 || { tail -n 40 "$sources/zlib.log" >&2; exit 1; }
build_library png "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_INCLUDE_DIR="$out/include" \
  -DZLIB_LIBRARY="$out/lib/libz.a"
# FreeType with the system's zlib, as Debian builds it (its own copy would clash with it), and
# with SSE2 on WebAssembly's SIMD as the intro is built: FreeType flattens curves another way
# without it, and the glyphs would not come out as the native build draws them.
build_library freetype "$(source_of freetype)" -DCMAKE_C_FLAGS="-msimd128 -msse2" -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_INCLUDE_DIR="$out/include" -DZLIB_LIBRARY="$out/lib/libz.a" -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
echo "web-maker-libraries.sh: FreeType, libpng and zlib for WebAssembly in $out"
