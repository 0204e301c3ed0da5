#!/usr/bin/env bash
# Runs the Windows program under Wine on a virtual display with a small window manager (openbox),
# four times:
#   window       answers No to the start-up question; the picture in the window, whose client
#                area must be 800 x 600 and centred on the 1024 x 768 screen, must be the native
#                frame's;
#   full screen  answers Yes on an 800 x 600 screen; minimises the intro, which loses the
#                Direct3D device: drawing must stop; restores it, which resets the device:
#                drawing must resume, and the picture must be the native frame's again;
#   no device    answers Yes on the 1024 x 768 screen, where Wine has no 800 x 600 display mode
#                to give: the graphics failure message must appear, be seen on the screen (not
#                hidden behind the intro's window), and the music never start;
#   no d3d9      starts without d3d9.dll: the unpacking stub's message naming it must be seen
#                on the screen, and the program end with exit code 1 once it is dismissed.
# The first two runs end with Esc, the others by dismissing the message; the first three must
# exit with 0,
# and the whole sound that the first two handed to waveOut (recorded through ALSA's file
# plugin, at least 10 s) must be exactly the bytes of the native offline render. The picture
# compared is the top 200 rows (the logo), which every frame draws alike.
# Usage: scripts/windows-check.sh INTRO_EXE XMRENDER INTRO_CAPTURE OUT_DIR [WINDOW_TITLE]
# (XMRENDER and INTRO_CAPTURE are native builds of the same content as INTRO_EXE; the window's
# title is the intro's own by default.)
set -euo pipefail
intro_exe=$(realpath "$1")
xmrender=$(realpath "$2")
intro_capture=$(realpath "$3")
out=$(realpath -m "$4")
title=${5:-Zelquorin!}

# The native side: the first frame and enough of the offline render for either recording.
if [ -z "${WINDOWS_CHECK_RUN:-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  "$intro_capture" --frames 1 --out "$out/native" >/dev/null
  "$xmrender" --quiet --seconds 120 --embedded "$out/native.wav"
  tail -c +45 "$out/native.wav" > "$out/native.raw"  # the PCM after the 44-byte WAV header
  WINDOWS_CHECK_RUN=window xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  WINDOWS_CHECK_RUN=fullscreen xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
  WINDOWS_CHECK_RUN=no-device xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  WINDOWS_CHECK_RUN=no-d3d9 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  echo "windows-check: passed (screenshots and logs in $out)"
  exit 0
fi

run=$WINDOWS_CHECK_RUN
say() { echo "windows-check ($run): $*"; }
fail() { say "$*"; exit 1; }
trap 'say "a command failed at line $LINENO"' ERR

log=$out/$run.log
export HOME="$out/$run" WINEPREFIX="$out/prefix"
mkdir -p "$HOME"
cat > "$HOME/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$HOME/sound.raw"
  format "raw"
}
ALSA

# Every process this run starts ends with it, on every way out.
intro_pid=""
wm_pid=""
clean_up() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
}
trap clean_up EXIT

WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
openbox >"$HOME/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id" >/dev/null && break
  sleep 0.1
done

find_window() {  # name, tries of 0.1 s: the first window shown with that name
  local id=""
  for _ in $(seq 1 "$2"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

# Presses KEY in the window ID, again every half second, until the test that follows holds (for
# up to 10 s): a key can be lost while the window manager is still handing over the focus.
press_until() {  # id, key, test...
  local id=$1 key=$2
  shift 2
  for _ in $(seq 1 20); do
    xdotool windowactivate --sync "$id" 2>/dev/null || true
    xdotool key "$key"
    for _ in 1 2 3 4 5; do
      "$@" && return 0
      sleep 0.1
    done
  done
  return 1
}
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
ended() { ! kill -0 "$intro_pid" 2>/dev/null; }

# The logo rows of a screenshot, taken with the client area's corner at X,Y, against the native
# frame's, outside the rows that Direct3D 9 leaves open (tools/frame-compare/open_areas.h: the
# logo's 180 rows squeezed into 170 from row 15, where a row's centre ties two source rows): at
# least 99.9 % of the pixels identical and none more than 2 levels apart, as the back buffers
# must be (scripts/windows-frames.sh).
logo_rows=200
bands=""  # top,height of each run of fixed rows
band_top=0
for row in $(seq 0 169); do
  if [ $(((2 * row + 1) * 180 % 340)) -eq 0 ]; then
    bands="$bands $band_top,$((15 + row - band_top))"
    band_top=$((16 + row))
  fi
done
bands="$bands $band_top,$((logo_rows - band_top))"

check_picture() {  # name, x, y
  local shot="$HOME/$1.png" native="$out/native/frame_00001.png"
  import -window root "$shot"
  local pixels=0 differing=0 levels=0 band top height area shot_band native_band count peak
  for band in $bands; do
    top=${band%,*}
    height=${band#*,}
    area="800x$height"
    shot_band="$shot[$area+$2+$(($3 + top))]"
    native_band="$native[$area+0+$top]"
    count=$(compare -metric AE "$shot_band" "$native_band" null: 2>&1 || true)
    peak=$(compare -metric PAE "$shot_band" "$native_band" null: 2>&1 |
      sed -n 's/.*(\(.*\)).*/\1/p' || true)
    pixels=$((pixels + 800 * height))
    differing=$((differing + ${count%%[^0-9]*}))
    levels=$(awk -v p="${peak:-1}" -v l="$levels" \
      'BEGIN { v = int(p * 255 + 0.5); print (v > l ? v : l) }')
  done
  say "$1: $differing of $pixels fixed logo pixels differ, by up to $levels levels"
  [ "$differing" -le $((pixels / 1000)) ] && [ "$levels" -le 2 ] ||
    fail "the picture ($shot) is not the native frame's"
}

# The window ID's own pixels on the screen: a message box is light, the intro's window black,
# so at least half of the box's area must be light where nothing covers it.
check_seen() {  # id, name
  local shot="$HOME/$2.png" X Y WIDTH HEIGHT SCREEN WINDOW light
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$shot"
  light=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace gray \
    -threshold 25% -format "%[fx:mean]" info:)
  say "$2: ${WIDTH} x ${HEIGHT} at ($X, $Y), $(awk -v l="$light" 'BEGIN { print int(l * 100) }') % of it light"
  awk -v l="$light" 'BEGIN { exit !(l >= 0.5) }' || fail "the $2 ($shot) is not seen on the screen"
}

# The frames presented so far, as Wine's Direct3D 9 traces them (full-screen run only).
presents() { grep -c "d3d9_device_Present " "$log" || true; }
resets() { grep -c "d3d9_device_Reset " "$log" || true; }

export WINEDEBUG=-all
answer=y
case $run in
  window) answer=n ;;
  fullscreen) export WINEDEBUG=-all,trace+d3d9 ;;
  no-d3d9) export WINEDLLOVERRIDES=d3d9= ;;
esac
start=$(date +%s%N)
wine "$intro_exe" >"$log" 2>&1 &
intro_pid=$!
if [ "$run" = no-d3d9 ]; then
  message=$(find_window "Error" 300)  # the caption of FatalAppExitA's box
  [ -n "$message" ] || fail "no message about the missing d3d9.dll appeared"
  check_seen "$message" "missing-library message"
  press_until "$message" Return ended || fail "the program did not end after its message"
  status=0
  wait "$intro_pid" || status=$?
  intro_pid=""
  [ "$status" -eq 1 ] || fail "exit code $status, not 1"
  say "passed (the message, then exit code 1)"
  exit 0
fi
box=$(find_window "Run in Fullscreen" 300)
[ -n "$box" ] || fail "the start-up question did not appear"
say "the start-up question appeared $((($(date +%s%N) - start) / 1000000)) ms after the launch"
press_until "$box" "$answer" gone "Run in Fullscreen" || fail "the question took no answer"

if [ "$run" = no-device ]; then
  message=$(find_window "set up DirectX" 300)
  [ -n "$message" ] || fail "the graphics failure message did not appear"
  check_seen "$message" "graphics failure message"
else
  window=$(find_window "$title" 300)
  [ -n "$window" ] || fail "the intro window did not appear"
  sleep 3
fi

if [ "$run" = window ]; then
  check_picture window 112 84
elif [ "$run" = fullscreen ]; then
  check_picture before-loss 0 0
  xdotool windowminimize --sync "$window" 2>/dev/null || true
  sleep 1
  xprop -id "$window" WM_STATE | grep Iconic >/dev/null || fail "the intro was not minimised"
  # Within 5 s of the minimising the device is lost and the frames stop: none for 2 s.
  lost_at=-1
  for _ in $(seq 1 10); do
    [ "$(presents)" -eq "$lost_at" ] && break
    lost_at=$(presents)
    sleep 0.5
  done
  sleep 2
  [ "$(presents)" -eq "$lost_at" ] || fail "the intro went on drawing while minimised"
  [ "$(resets)" -eq 0 ] || fail "the device was reset before the intro was restored"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  sleep 2
  [ "$(resets)" -ge 1 ] || fail "the device was not reset after the intro was restored"
  [ "$(presents)" -gt "$lost_at" ] || fail "the intro did not draw again after the reset"
  check_picture after-reset 0 0
  say "drawing stopped after $lost_at frames while the device was lost, went on after the reset"
fi

if [ "$run" = no-device ]; then
  press_until "$message" Return ended || fail "the intro did not end after its failure message"
else
  press_until "$window" Escape ended || fail "the intro did not end after Esc"
fi
status=0
wait "$intro_pid" || status=$?
intro_pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
if [ "$run" = no-device ]; then
  [ ! -s "$HOME/sound.raw" ] || fail "the music started although the graphics failed"
  say "passed (the failure message, then exit code 0)"
  exit 0
fi

# Everything the intro handed to waveOut, from its first byte to the reset at the end, must
# be the native offline render of the tune, byte for byte, over at least 10 s. The device may
# close its last period with silence after the reset (up to 40 ms of zeros), which is not the
# intro's.
bytes_per_second=176400  # 44100 frames of 16-bit stereo
closing=$((bytes_per_second / 25))
trailing_zeros=$(tail -c "$closing" "$HOME/sound.raw" | od -An -v -tu1 | tr -s ' ' '\n' |
  grep -v '^$' | tac | awk '$1 != 0 { stop = 1 } !stop { n++ } END { print n + 0 }')
recorded=$(($(stat -c %s "$HOME/sound.raw") - trailing_zeros))
[ "$recorded" -ge $((10 * bytes_per_second)) ] ||
  fail "only $recorded bytes of sound were recorded, less than 10 s"
cmp -n "$recorded" "$out/native.raw" "$HOME/sound.raw" ||
  fail "the sound of the Windows program differs from the native render"
say "passed ($((recorded / bytes_per_second)) s of identical sound)"
