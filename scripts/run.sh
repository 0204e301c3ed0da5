#!/usr/bin/env bash
# Sets everything up and runs the intro. Without a display it captures the intro instead:
# 30 s of frames with the sound, muxed into one video file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/driver/intro
fi
mkdir -p capture
build/tools/intro-capture/intro-capture --seconds 30 --out capture --video capture/intro.mp4
echo "no display: the intro was captured to $top/capture/intro.mp4"
