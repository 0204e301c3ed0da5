#!/usr/bin/env bash
# Builds the web site and runs every test of tests/web in headless Chromium and in headless
# Firefox ESR, and those that plain W3C WebDriver can drive (the intro, in a cross-origin
# iframe, an update of the site, the maker page) in WebKitGTK's MiniBrowser on a virtual
# display, with the site served by a plain server on 127.0.0.1: frame N of its canvas must
# equal the native capture's frame N pixel for pixel, and its sound the native offline render
# byte for byte. The maker page's pipeline is checked once in node against make-intro.sh, and
# the page itself in each browser (tests/web/maker.test.js). Screenshots of the question, the
# running intro, the end, full screen and the maker (empty, a refusal, the preview) are left in
# OUT_DIR/shots.
# Usage: scripts/web-check.sh INTRO_CAPTURE XMRENDER OUT_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
intro_capture=$(realpath "$1")
xmrender=$(realpath "$2")
out=$(realpath -m "$3")
frame=300
sound_seconds=5
browsers="chromium firefox webkit"
# The tests that need a script in the page before its own (fake displays, missing features)
# run where puppeteer drives the browser.
webdriver_tests="intro_web.test.js embedded.test.js update.test.js maker.test.js"
rm -rf "$out"
mkdir -p "$out"
cd "$top"

# Debian's npm comes apart from its nodejs; a machine whose node brings its own npm keeps it.
missing=""
command -v npm >/dev/null || missing="$missing npm"
command -v firefox-esr >/dev/null || missing="$missing firefox-esr"
command -v WebKitWebDriver >/dev/null || missing="$missing webkit2gtk-driver"
command -v Xvfb >/dev/null || missing="$missing xvfb"
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
fi

scripts/web.sh --build-only
"$intro_capture" --frames "$frame" --only "$frame" --out "$out/native" >/dev/null
"$xmrender" --quiet --seconds "$sound_seconds" --embedded "$out/native/sound.wav"

# The maker page's test gives the smallest module of ../shared/corpus as its tune, if any (by
# a path without "..", which Chromium's file chooser cannot read).
tune=$(find "$(realpath -m "$top/../shared/corpus")" -maxdepth 1 -iname '*.xm' -printf '%s %p\n' 2>/dev/null |
       sort -n | head -1 | cut -d' ' -f2- || true)

cd tests/web
npm ci --no-audit --no-fund --loglevel=error
echo "web-check.sh: the maker's pipeline in node against make-intro.sh"
INTRO_TUNE=$tune node --test maker_pipeline.check.js
test_env=(INTRO_SITE="$top/build-web/site" INTRO_SHOTS="$out/shots" INTRO_FRAME="$frame"
          INTRO_SOUND_SECONDS="$sound_seconds" INTRO_TUNE="$tune" INTRO_XMRENDER="$xmrender"
          INTRO_NATIVE_FRAME="$out/native/$(printf 'frame_%05d.png' "$frame")"
          INTRO_NATIVE_SOUND="$out/native/sound.wav")

# WebKitGTK (2.50 here) now and then runs the program's WebAssembly wrongly: an out-of-bounds
# access in the sound worklet's start, a page that spins on its thread or crashes. With its
# optimising tier turned off (JSC_useOMGJIT=false) the out-of-bounds access comes in about
# every other run; the same bytes run right in Chromium, in Firefox and in JavaScriptCore's
# own shell, in each of its tiers. So there each file runs on its own, stopped after
# webkit_file_seconds with every process it started (a spinning page answers no WebDriver
# call), and a file that fails runs once more: one that fails twice fails the check.
webkit_file_seconds=300
run_webkit_file() {
  timeout -k 10 "$webkit_file_seconds" \
    env "${test_env[@]}" INTRO_BROWSER=webkit node --test --test-concurrency=1 "$1"
}

for browser in $browsers; do
  echo "web-check.sh: the tests in headless $browser"
  if [ "$browser" != webkit ]; then
    env "${test_env[@]}" INTRO_BROWSER="$browser" node --test --test-concurrency=1
    continue
  fi
  read -r -a tests <<<"$webdriver_tests"
  for file in "${tests[@]}"; do
    run_webkit_file "$file" && continue
    echo "web-check.sh: $file failed in WebKitGTK; once more"
    run_webkit_file "$file"
  done
done
