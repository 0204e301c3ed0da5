#!/usr/bin/env bash
# Runs the Windows program under Wine on a virtual display: answers the start-up question,
# lets it run, takes a screenshot, ends it with Esc and checks the exit code; the whole sound it
# handed to waveOut (recorded through ALSA's file plugin, at least 10 s) must be exactly the
# bytes of the native offline render.
# Usage: scripts/windows-check.sh INTRO_EXE XMRENDER OUT_DIR [WINDOW_TITLE]
# (XMRENDER renders the tune that INTRO_EXE embeds; the title is the intro's own by default.)
set -euo pipefail
intro_exe=$(realpath "$1")
xmrender=$(realpath "$2")
out=$(realpath -m "$3")
title=${4:-Zelquorin!}
rm -rf "$out"
mkdir -p "$out"

if [ -z "${WINDOWS_CHECK_INNER:-}" ]; then
  WINDOWS_CHECK_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

export HOME="$out" WINEPREFIX="$out/prefix" WINEDEBUG=-all
cat > "$out/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$out/sound.raw"
  format "raw"
}
ALSA
wineboot --init >/dev/null 2>&1 || true

find_window() {  # name, tries of 0.5 s
  local id=""
  for _ in $(seq 1 "$2"); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}

wine "$intro_exe" >"$out/wine.log" 2>&1 &
pid=$!

box=$(find_window "Run in Fullscreen" 60)
[ -n "$box" ] || { echo "windows-check: the start-up question did not appear"; exit 1; }
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key --window "$box" n 2>/dev/null || true
xdotool key n
window=$(find_window "$title" 60)
[ -n "$window" ] || { echo "windows-check: the intro window did not appear"; exit 1; }
sleep 5
import -window root "$out/screenshot.png"

xdotool windowfocus "$window" 2>/dev/null || true
xdotool key --window "$window" Escape 2>/dev/null || true
xdotool key Escape
for _ in $(seq 1 20); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  echo "windows-check: the intro did not end after Esc"
  kill "$pid"
  exit 1
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "windows-check: exit code $status"; exit 1; }

# Everything the intro handed to waveOut, from its first byte to the reset at the end, must
# be the native offline render of the tune, byte for byte, over at least 10 s.
recorded=$(stat -c %s "$out/sound.raw")
bytes_per_second=176400  # 44100 frames of 16-bit stereo
if [ "$recorded" -lt $((10 * bytes_per_second)) ]; then
  echo "windows-check: only $recorded bytes of sound were recorded, less than 10 s"
  exit 1
fi
"$xmrender" --quiet --seconds $((recorded / bytes_per_second + 2)) --embedded "$out/native.wav"
tail -c +45 "$out/native.wav" > "$out/native.raw"  # the PCM after the 44-byte WAV header
if ! cmp -n "$recorded" "$out/native.raw" "$out/sound.raw"; then
  echo "windows-check: the sound of the Windows program differs from the native render"
  exit 1
fi
echo "windows-check: passed ($((recorded / bytes_per_second)) s of identical sound; screenshot: $out/screenshot.png)"
