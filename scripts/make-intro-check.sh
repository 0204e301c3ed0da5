#!/usr/bin/env bash
# Checks scripts/make-intro.sh. First the bad inputs, each of which must give its one line and
# exit code 1 and leave DIR (a folder holding an earlier intro, --force given) as it was. Then
# one intro made from a real module of ../shared/corpus (skipped with a message when there is
# none) with the name, pages and scroller text of tests/make_intro: its native frames show the
# pages (build/tests/make_intro/made_intro_tests); its captured sound is `xmrender --embedded`
# of its build and `xmrender` of the module file, byte for byte; under Wine its Windows program
# plays those bytes (scripts/windows-check.sh); in headless Chromium its site's frame equals
# its native frame and its first seconds of sound the native render (tests/web).
# Needs build/ as scripts/setup.sh test configures it (for made_intro_tests).
# Usage: scripts/make-intro-check.sh OUT_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: scripts/make-intro-check.sh OUT_DIR}")
rm -rf "$out"
mkdir -p "$out/inputs"
cd "$out/inputs"
fixtures=$top/tests/make_intro
name="Moonlit Sine Crew"
module=$(find "$top/../shared/corpus" -maxdepth 1 -iname '*.xm' -printf '%s %p\n' 2>/dev/null |
         sort -n | head -1 | cut -d' ' -f2- || true)
if [ -z "$module" ]; then
  echo "make-intro-check: skipped: no XM module in ../shared/corpus"
  exit 0
fi
failures=0
failed() { echo "make-intro-check: FAILED: $*"; failures=$((failures + 1)); }

# The bad inputs, each a small file of its own.
printf 'fine\n%s\n' "$(printf 'a%.0s' $(seq 48))" > long.txt
printf 'hello, world\n' > comma.txt
printf '  grüße\n' > umlaut.txt
printf 'a\n=\nb\n=\nc\n=\nd\n=\ne\n' > five.txt
printf '1\n2\n3\n4\n5\n6\n7\n' > seven.txt
printf 'hello 2026\n' > digits.txt
printf 'bye #\n' > pause.txt
# The module with 255 channels in its header, which the loader refuses.
{ head -c 68 "$module"; printf '\377\000'; tail -c +71 "$module"; } > damaged.xm
dir=$out/earlier
mkdir -p "$dir"
echo "an earlier intro" > "$dir/intro"
echo "not made by make-intro.sh" > "$dir/notes.txt"
state() { (cd "$dir" && find . -type f -exec md5sum {} + | sort); }
before=$(state)

wide=WWWWWWWWWWWWWWWWWWWW
cases=(
  "missing.txt: No such file or directory|--pages missing.txt"
  ".: is a directory|--scroller ."
  "long.txt:2:48: the line is too long from here on (at most 47 characters and 774 pixels)|--pages long.txt"
  "comma.txt:1:6: ',' is not in the page font (a-z, 0-9, space and ! . ? : ( ) / -)|--pages comma.txt"
  "umlaut.txt:1:5: 'ü' (U+00FC) is not in the page font (a-z, 0-9, space and ! . ? : ( ) / -)|--pages umlaut.txt"
  "five.txt:9:1: a fifth page; the intro shows at most 4|--pages five.txt"
  "seven.txt:7:1: a seventh line on page 1; a page has at most 6|--pages seven.txt"
  "digits.txt:1:7: '2' is not in the scroller font (a-z, space and * ! - . with # for a pause)|--scroller digits.txt"
  "pause.txt:1:5: the text cannot end with the pause mark # (put a space after it)|--scroller pause.txt"
  "--name \"$wide\": the name is too wide for the logo (its capitals would be squeezed to less than 25 % of their width)|--name $wide"
  "damaged.xm: damaged or unsupported Extended Module|--tune damaged.xm"
  "comma.txt: not an Extended Module|--tune comma.txt"
)
for entry in "${cases[@]}"; do
  expected="make-intro.sh: ${entry%%|*}"
  read -r -a options <<<"${entry#*|}"
  status=0
  message=$("$top/scripts/make-intro.sh" "${options[@]}" --out "$dir" --force 2>&1 >/dev/null) ||
    status=$?
  [ "$status" -eq 1 ] || failed "${options[*]}: exit code $status, 1 expected"
  [ "$message" = "$expected" ] || failed "${options[*]}: said \"$message\", \"$expected\" expected"
  [ "$(state)" = "$before" ] || failed "${options[*]}: changed $dir"
done
status=0
message=$("$top/scripts/make-intro.sh" --out "$dir" 2>&1 >/dev/null) || status=$?
expected="make-intro.sh: $dir: exists and is not empty (--force writes over an earlier intro there)"
[ "$status" -eq 1 ] && [ "$message" = "$expected" ] ||
  failed "a DIR that is not empty: exit code $status, said \"$message\""
[ "$(state)" = "$before" ] || failed "a DIR that is not empty: changed $dir"
echo "make-intro-check: ${#cases[@]} bad inputs and a DIR that is not empty told"

# One intro of our own.
made=$out/intro
"$top/scripts/make-intro.sh" --name "$name" --pages "$fixtures/pages.txt" \
  --scroller "$fixtures/scroller.txt" --tune "$module" --out "$made"
for file in intro intro.exe site/index.html site/site.json intro.mp4 content/intro_name.txt; do
  [ -s "$made/$file" ] || failed "$made/$file was not made"
done
build=$top/build-intro/native
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target xmrender >/dev/null
cmake --build "$top/build" -j"${JOBS:-$(nproc)}" --target made_intro_tests >/dev/null
xmrender=$build/tools/xmrender/xmrender

# Frames 29, 889, 1749 and 2609 show pages 1 to 4 fully, frame 300 is the web's.
frames=$out/frames
"$build/tools/intro-capture/intro-capture" --frames 2609 --only 29,300,889,1749,2609 \
  --out "$frames" >/dev/null
MADE_INTRO_FRAMES=$frames "$top/build/tests/make_intro/made_intro_tests" >"$out/pages.log" 2>&1 ||
  { cat "$out/pages.log"; failed "the native frames do not show the pages"; }

seconds=40
pcm_bytes=$((seconds * 176400))
"$xmrender" --quiet --seconds "$seconds" --embedded "$out/embedded.wav"
"$xmrender" --quiet --seconds "$seconds" "$module" "$out/module.wav"
for render in embedded module; do
  cmp -s -n "$pcm_bytes" <(tail -c +45 "$frames/intro.wav") <(tail -c +45 "$out/$render.wav") ||
    failed "the captured sound differs from the $render render"
done
echo "make-intro-check: native pages and ${seconds} s of sound checked"

"$top/scripts/windows-check.sh" "$made/intro.exe" "$xmrender" \
  "$build/tools/intro-capture/intro-capture" "$out/windows" "$name!" ||
  failed "the Windows program under Wine"

web_seconds=5
"$xmrender" --quiet --seconds "$web_seconds" --embedded "$out/web-sound.wav"
(cd "$top/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
  INTRO_SITE="$made/site" INTRO_NAME="$name" INTRO_FRAME=300 INTRO_SOUND_SECONDS=$web_seconds \
  INTRO_NATIVE_FRAME="$frames/frame_00300.png" INTRO_NATIVE_SOUND="$out/web-sound.wav" \
  node --test intro_web.test.js) >"$out/web.log" 2>&1 || { cat "$out/web.log"; failed "the site in Chromium"; }

if [ "$failures" -gt 0 ]; then
  echo "make-intro-check: $failures failures"
  exit 1
fi
echo "make-intro-check: passed (the made intro: $made)"
