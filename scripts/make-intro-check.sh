#!/usr/bin/env bash
# Checks scripts/make-intro.sh. First the bad inputs, each of which must give its one line and
# exit code 1 and leave DIR (a folder holding an earlier intro, --force given) as it was. Then
# the faults it once had, a row each: a checkout moved to another folder, two runs at once
# into different DIRs, a tune cut short (the loader's warning told), paths with spaces from
# another working folder (the printed serve command must serve), an interrupted run. Then one
# intro made from a real module of
# ../shared/corpus (skipped with a message when there is none) with the name, pages (a line at
# the width limit among them) and scroller text of tests/make_intro, from the templates, and
# its sheet (--sheet), which must show what its frames show:
# the three programs must be byte for byte what a full build with -DINTRO_CONTENT of its
# content makes; its native frames show the pages (build/tests/make_intro/made_intro_tests);
# its captured sound is `xmrender --embedded` of the full build and `xmrender` of the module
# file, byte for byte; over 65,536 bytes its intro.exe is told with the tune's share; under
# Wine its Windows program plays those bytes (scripts/windows-check.sh) and its Direct3D 9
# frames are the native ones (scripts/windows-frames.sh); in headless Chromium its site's
# frame equals its native frame and its first seconds of sound the native render (tests/web).
# A --logo picture of blocks of colour must show in the native frame in those colours.
# Needs build/ as scripts/setup.sh test configures it (for made_intro_tests).
# Usage: scripts/make-intro-check.sh OUT_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: scripts/make-intro-check.sh OUT_DIR}")
rm -rf "$out"
mkdir -p "$out/inputs"
cd "$out/inputs"
fixtures=$top/tests/make_intro
make_intro=$top/scripts/make-intro.sh
jobs=${JOBS:-$(nproc)}
name="Moonlit Sine Crew"
module=$(find "$top/../shared/corpus" -maxdepth 1 -iname '*.xm' -printf '%s %p\n' 2>/dev/null |
         sort -n | head -1 | cut -d' ' -f2- || true)
if [ -z "$module" ]; then
  echo "make-intro-check: skipped: no XM module in ../shared/corpus"
  exit 0
fi
failures=0
failed() { echo "make-intro-check: FAILED: $*"; failures=$((failures + 1)); }

# A checkout moved to another folder finds build-intro/ made elsewhere and builds it afresh
# (this also makes sure that the templates exist for what follows).
mkdir -p "$top/build-intro"
echo "/a/checkout/moved/away" >"$top/build-intro/templates.stamp"
said=$("$make_intro" --out "$out/moved" 2>&1) || failed "a moved checkout: exit code $?"
case "$said" in
  *"the checkout has moved from /a/checkout/moved/away"*) ;;
  *) failed "a moved checkout was not noticed: $said" ;;
esac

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
# A four-channel ProTracker module: a title, 31 empty samples, the order list and its tag.
{ head -c 950 /dev/zero; printf '\001\000'; head -c 128 /dev/zero; printf 'M.K.'
  head -c 1024 /dev/zero; } > song.mod
# A PNG wider than the logo: the signature and a header are all that is read of it.
python3 -c "import struct, sys, zlib; sys.stdout.buffer.write(b'\x89PNG\r\n\x1a\n' + struct.pack('>I', 13) + b'IHDR' + struct.pack('>IIBBBBB', 600, 100, 8, 2, 0, 0, 0) + struct.pack('>I', zlib.crc32(b'IHDR' + struct.pack('>IIBBBBB', 600, 100, 8, 2, 0, 0, 0))))" > wide.png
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
  "song.mod: a ProTracker module, not an Extended Module: convert it with a tracker|--tune song.mod"
  "comma.txt: not a PNG picture|--logo comma.txt"
  "wide.png: 600 x 100 pixels; the logo holds at most 512 x 179|--logo wide.png"
)
for entry in "${cases[@]}"; do
  expected="make-intro.sh: ${entry%%|*}"
  read -r -a options <<<"${entry#*|}"
  status=0
  message=$("$make_intro" "${options[@]}" --out "$dir" --force 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || failed "${options[*]}: exit code $status, 1 expected"
  [ "$message" = "$expected" ] || failed "${options[*]}: said \"$message\", \"$expected\" expected"
  [ "$(state)" = "$before" ] || failed "${options[*]}: changed $dir"
done
# DIRs refused: one that is not empty, one inside the script's own folder.
refusals=(
  "$dir: exists and is not empty (--force writes over an earlier intro there)|$dir"
  "$top/build-intro/stage: is inside $top/build-intro, the script's own folder: choose another --out|$top/build-intro/stage"
)
for entry in "${refusals[@]}"; do
  status=0
  message=$("$make_intro" --out "${entry#*|}" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] && [ "$message" = "make-intro.sh: ${entry%%|*}" ] ||
    failed "--out ${entry#*|}: exit code $status, said \"$message\""
done
[ "$(state)" = "$before" ] || failed "a DIR that is not empty: changed $dir"
echo "make-intro-check: $((${#cases[@]} + ${#refusals[@]})) bad inputs told"

# Two runs at once, each with a name of its own, into DIRs of their own.
printf 'first\n' > first.txt
printf 'second\n' > second.txt
"$make_intro" --name First --pages first.txt --out "$out/at-once/first" >"$out/first.log" 2>&1 &
first=$!
"$make_intro" --name Second --pages second.txt --out "$out/at-once/second" >"$out/second.log" 2>&1 ||
  failed "the second of two runs at once: $(cat "$out/second.log")"
wait "$first" || failed "the first of two runs at once: $(cat "$out/first.log")"
for run in First Second; do
  made_name=$(cat "$out/at-once/${run,,}/content/intro_name.txt" 2>/dev/null || true)
  [ "$made_name" = "$run" ] || failed "two runs at once: ${run,,}/ holds the name \"$made_name\""
done

# A tune cut short is made into an intro with what it holds, and the loader's warning is told.
head -c "$(($(stat -c %s "$module") * 6 / 10))" "$module" > cut.xm
said=$("$make_intro" --tune cut.xm --out "$out/cut" 2>&1) || failed "a tune cut short: $said"
case "$said" in
  *"make-intro.sh: cut.xm: the file ends at byte "*) ;;
  *) failed "a tune cut short was not told: $said" ;;
esac

# Paths with spaces, from another working folder: the printed serve command serves the site.
mkdir -p "$out/with space"
cp "$fixtures/pages.txt" "$out/with space/my pages.txt"
said=$(cd / && "$make_intro" --pages "$out/with space/my pages.txt" \
  --out "$out/with space/my intro" 2>&1) || failed "paths with spaces: $said"
serve=$(echo "$said" | sed -n 's/.*(serve it: \(.*\))$/\1/p')
served=$( (cd / && eval "timeout 3 $serve 0") 2>&1) && status=0 || status=$?
case "$served" in
  *http://127.0.0.1:*) ;;
  *) failed "the printed serve command \"$serve\" (exit code $status): $served" ;;
esac

# Ctrl+C: the run says it was interrupted and leaves DIR as it was.
set -m
# This check may have been started with SIGINT ignored (in the background of a script), which a
# shell cannot undo for itself: the run gets SIGINT back, as a terminal's foreground job has it.
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$make_intro" --name Interrupted --video --out "$dir" \
  --force >"$out/interrupted.log" 2>&1 &
interrupted=$!
set +m
# Interrupted while it captures the video, the run's longest step, whatever the machine's pace.
for _ in $(seq 300); do
  grep -q "capturing" "$out/interrupted.log" && break
  sleep 0.1
done
kill -INT -- "-$interrupted" 2>/dev/null || true
status=0
wait "$interrupted" || status=$?
grep -q "make-intro.sh: interrupted" "$out/interrupted.log" && [ "$status" -eq 130 ] ||
  failed "an interrupted run: exit code $status, said \"$(cat "$out/interrupted.log")\""
[ "$(state)" = "$before" ] || failed "an interrupted run changed $dir"
echo "make-intro-check: a moved checkout, two runs at once, spaces and Ctrl+C checked"

# One intro of our own, from the templates.
made=$out/intro
started=$(date +%s%N)
"$make_intro" --name "$name" --pages "$fixtures/pages.txt" --scroller "$fixtures/scroller.txt" \
  --tune "$module" --out "$made" >"$out/made.log" 2>&1 || failed "the intro: $(cat "$out/made.log")"
took_ms=$((($(date +%s%N) - started) / 1000000))
cat "$out/made.log"
echo "make-intro-check: the intro made from the templates in $took_ms ms"

# A big tune: intro.exe over 65,536 bytes is told, with the tune's share of it.
big=$(find "$top/../shared/corpus" -maxdepth 1 -iname '*.xm' -printf '%s %p\n' | sort -n | tail -1 |
      cut -d' ' -f2-)
"$make_intro" --tune "$big" --out "$out/big" >"$out/big.log" 2>&1 || failed "a big tune: $(cat "$out/big.log")"
exe_size=$(stat -c %s "$out/big/intro.exe")
if [ "$exe_size" -le 65536 ]; then
  echo "make-intro-check: the size warning not checked: the biggest tune gives $exe_size bytes"
elif ! grep -q "intro.exe is .* bytes, .* times the 65,536 of a 64k intro; the tune is" "$out/big.log"; then
  failed "intro.exe is $exe_size bytes and that was not told: $(cat "$out/big.log")"
else
  grep "times the 65,536" "$out/big.log"
fi

# A logo picture of our own: three blocks of colour (and a white spot, where a glint goes),
# which the frame must show in their colours.
python3 - "$out/inputs/logo.png" <<'PYTHON'
import struct, sys, zlib
width, height, blocks = 300, 120, [(255, 0, 0), (0, 200, 0), (40, 40, 255)]
def pixel(x, y):
    return (255, 255, 255) if 140 <= x < 160 and 50 <= y < 70 else blocks[x // 100]
rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width,
    height, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PYTHON
"$make_intro" --logo "$out/inputs/logo.png" --out "$out/logo" >"$out/logo.log" 2>&1 ||
  failed "--logo: $(cat "$out/logo.log")"
"$top/build-intro/native/tools/assetpack/assetpack" --content "$out/logo/content" "$out/logo.block"
objcopy --update-section intro_content="$out/logo.block" \
  "$top/build-intro/native/tools/intro-capture/intro-capture-template" "$out/logo-capture"
"$out/logo-capture" --frames 1 --out "$out/logo-frames" >/dev/null
# The picture lies centred in the logo (x 106, y 29 of it), which the frame shows from (140, 15),
# its 180 rows in 170: the blocks' lower middles land on row 137.
python3 - "$out/logo-frames/frame_00001.png" <<'PYTHON' || failed "--logo: the frame does not show the picture"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
width, height, depth, kind = struct.unpack('>IIBB', data[16:26])
assert (depth, kind) == (8, 2), 'an 8-bit RGB PNG expected'
at, packed = 8, b''
while at < len(data):
    length, name = struct.unpack('>I4s', data[at:at + 8])
    if name == b'IDAT':
        packed += data[at + 8:at + 8 + length]
    at += 12 + length
raw, stride, rows, previous = zlib.decompress(packed), width * 3, [], bytearray(width * 3)
for y in range(height):
    line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
    kind, row = line[0], bytearray(line[1:])
    for i in range(stride):
        a = row[i - 3] if i >= 3 else 0
        b, c = previous[i], previous[i - 3] if i >= 3 else 0
        p = a + b - c
        nearest = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
        row[i] = (row[i] + [0, a, b, (a + b) // 2, nearest][kind]) & 0xFF
    rows.append(row)
    previous = row
for x, colour in ((296, (255, 0, 0)), (396, (0, 200, 0)), (496, (40, 40, 255))):
    shown = tuple(rows[137][3 * x:3 * x + 3])
    assert shown == colour, f'({x}, 137) is {shown}, {colour} expected'
PYTHON
echo "make-intro-check: the --logo picture checked in the native frame"

# The same content by a full build of each target.
full=$out/full
cmake -S "$top" -B "$full/native" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF \
  -DINTRO_CONTENT="$made/content" >"$out/full.log"
cmake --build "$full/native" -j"$jobs" --target intro intro-capture xmrender frame-compare >>"$out/full.log"
cmake -S "$top" -B "$full/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DINTRO_CONTENT="$made/content" >>"$out/full.log"
cmake --build "$full/win32" -j"$jobs" --target intro intro-capture-win32 >>"$out/full.log"
JOBS=$jobs "$top/scripts/web.sh" --build-only --no-maker --build "$full/web" \
  --content "$made/content" >>"$out/full.log"
cmp "$made/intro" "$full/native/driver/intro" || failed "intro differs from the full build's"
cmp "$made/intro.exe" "$full/win32/driver/intro.exe" || failed "intro.exe differs from the full build's"
diff -r "$made/site" "$full/web/site" || failed "the site differs from the full build's"
grep -qF "<title>$name!</title>" "$made/site/index.html" || failed "the page's title is not \"$name!\""
echo "make-intro-check: the three programs are the full build's, byte for byte"

cmake --build "$top/build" -j"$jobs" --target made_intro_tests >/dev/null
xmrender=$full/native/tools/xmrender/xmrender
capture=$full/native/tools/intro-capture/intro-capture

# Frames 29, 889, 1749 and 2609 show pages 1 to 4 fully, frame 300 is the web's.
frames=$out/frames
# The sheet, made alone and timed, must show what those frames show.
"$capture" --frames 2609 --only 29,300,889,1749,2609 --out "$frames" >/dev/null
started=$(date +%s%N)
"$make_intro" --name "$name" --pages "$fixtures/pages.txt" --sheet "$out/sheet.png" >/dev/null ||
  failed "the sheet was not made"
echo "make-intro-check: the sheet made in $((($(date +%s%N) - started) / 1000000)) ms"
MADE_INTRO_FRAMES=$frames MADE_INTRO_SHEET=$out/sheet.png \
  "$top/build/tests/make_intro/made_intro_tests" >"$out/pages.log" 2>&1 ||
  { cat "$out/pages.log"; failed "the native frames do not show the pages, or the sheet differs"; }

seconds=40
pcm_bytes=$((seconds * 176400))
"$xmrender" --quiet --seconds "$seconds" --embedded "$out/embedded.wav"
"$xmrender" --quiet --seconds "$seconds" "$module" "$out/module.wav"
for render in embedded module; do
  cmp -s -n "$pcm_bytes" <(tail -c +45 "$frames/intro.wav") <(tail -c +45 "$out/$render.wav") ||
    failed "the captured sound differs from the $render render"
done
echo "make-intro-check: native pages and ${seconds} s of sound checked"

"$top/scripts/windows-check.sh" "$made/intro.exe" "$xmrender" "$capture" "$out/windows" "$name!" ||
  failed "the Windows program under Wine"
# The whole frames' agreement depends on what the sprites pass over: for another content only
# the bound of the pixels that Direct3D 9 fixes holds as it is. Frame 30 shows page 1, with the
# line at the width limit, whose glyphs must all be there.
frame_compare=$full/native/tools/frame-compare/frame-compare
WINDOWS_FRAMES_WHOLE_BOUND=97,255 "$top/scripts/windows-frames.sh" \
  "$full/win32/tools/intro-capture-win32/intro-capture-win32.exe" "$capture" "$frame_compare" \
  "$out/windows-frames" || failed "the Direct3D 9 frames under Wine"
"$frame_compare" --fixed 99.99,2 "$out/windows-frames/native" "$out/windows-frames/windows" 30 ||
  failed "page 1 under Wine"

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
