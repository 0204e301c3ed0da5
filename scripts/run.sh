#!/usr/bin/env bash
# Sets everything up and runs the intro. Without a display it captures the intro instead:
# 30 s of frames with the sound, muxed into one video file where ffmpeg is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh run

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/driver/intro
fi

echo "no display: capturing 30 s of the intro instead"
mkdir -p capture
if command -v ffmpeg >/dev/null; then
  build/tools/intro-capture/intro-capture --seconds 30 --video capture/intro.mp4
  echo "the intro, with its sound, is in $top/capture/intro.mp4"
else
  build/tools/intro-capture/intro-capture --seconds 30 --out capture
  echo "ffmpeg is not installed: the frames and intro.wav are in $top/capture"
fi
