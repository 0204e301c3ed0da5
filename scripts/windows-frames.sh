#!/usr/bin/env bash
# Compares the frames of the real Direct3D 9 device under Wine (llvmpipe's OpenGL on a virtual
# display) with the software device's: intro-capture-win32 reads the chosen frames from the
# back buffer, intro-capture renders the same frames natively, frame-compare measures them.
# Outside the pixels that Direct3D 9 leaves open (see tools/frame-compare/open_areas.h) every
# frame must be at least 99.9 % identical and differ by no more than 2 levels; the whole
# frames must keep the agreement measured when this check was made.
# Usage: scripts/windows-frames.sh CAPTURE_EXE INTRO_CAPTURE FRAME_COMPARE OUT_DIR
set -euo pipefail
capture_exe=$(realpath "$1")
intro_capture=$(realpath "$2")
frame_compare=$(realpath "$3")
out=$(realpath -m "$4")

if [ -z "${WINDOWS_FRAMES_INNER:-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  WINDOWS_FRAMES_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

# Frames 1, 2, 30, 600, 860, 1800 and every 97th frame up to 3000.
frames="1,2,30,600,860,1800,$(seq -s, 97 97 3000)"
last=$(echo "$frames" | tr , '\n' | sort -n | tail -1)
# Measured over those frames (the sprites' texel choices differ): the whole frames' lowest
# share of identical pixels and their largest difference. They hold for the intro's own
# content; another content (scripts/make-intro-check.sh) gives its own in
# WINDOWS_FRAMES_WHOLE_BOUND.
whole_bound=${WINDOWS_FRAMES_WHOLE_BOUND:-97.65,212}
fixed_bound="99.9,2"

"$intro_capture" --frames "$last" --only "$frames" --out "$out/native" >/dev/null

export HOME="$out" WINEPREFIX="$out/prefix" WINEDEBUG=-all
# llvmpipe's vector width follows the processor; 128 bits, which every x86-64 has, keeps its
# texel choices the same on every machine.
export LP_NATIVE_VECTOR_WIDTH=128
# The Wine processes of this prefix end with the script, on every way out.
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 || true
if ! wine "$capture_exe" --frames "$last" --only "$frames" --out "$(winepath -w "$out/windows")" \
  >"$out/wine.log" 2>&1; then
  echo "windows-frames: the capture under Wine failed:"
  cat "$out/wine.log"
  exit 1
fi

if ! "$frame_compare" --whole "$whole_bound" --fixed "$fixed_bound" "$out/native" \
  "$out/windows" "$frames" | tee "$out/agreement.txt"; then
  echo "windows-frames: the Direct3D 9 frames differ from the native ones beyond the bounds"
  exit 1
fi
echo "windows-frames: passed (the table: $out/agreement.txt)"
