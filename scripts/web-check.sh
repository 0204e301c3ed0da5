#!/usr/bin/env bash
# Builds the web intro and runs it in the system's headless Chromium (tests/web): frame N of
# its canvas must equal the native capture's frame N pixel for pixel, and the first seconds
# its worklet played the native offline render byte for byte.
# Usage: scripts/web-check.sh INTRO_CAPTURE XMRENDER OUT_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
intro_capture=$(realpath "$1")
xmrender=$(realpath "$2")
out=$(realpath -m "$3")
frame=300
sound_seconds=5
rm -rf "$out"
mkdir -p "$out"
cd "$top"

# Debian's npm comes apart from its nodejs; a machine whose node brings its own npm keeps it.
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q npm
fi

scripts/web.sh --build-only
"$intro_capture" --frames "$frame" --only "$frame" --out "$out/native" >/dev/null
"$xmrender" --quiet --seconds "$sound_seconds" --embedded "$out/native/sound.wav"

cd tests/web
npm ci --no-audit --no-fund --loglevel=error
INTRO_SITE="$top/build-web/site" INTRO_FRAME=$frame INTRO_SOUND_SECONDS=$sound_seconds \
  INTRO_NATIVE_FRAME="$out/native/$(printf 'frame_%05d.png' "$frame")" \
  INTRO_NATIVE_SOUND="$out/native/sound.wav" node --test
