#!/usr/bin/env bash
# Checks that scripts/packages-run.txt is enough for scripts/run.sh on a fresh machine, which
# cannot be had here: builds the intro and intro-capture with run.sh's configuration in a
# folder of its own, and finds the Debian package of every system file that the configuration
# and the build used (what CMake found, every header compiled in, every library the programs
# load, the programs run.sh calls). Each must be a package of the run list, one that they
# depend on, or an essential one. Then intro-capture from that build makes a short video.
# Usage: scripts/check-run-packages.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=$(realpath -m "${1:-build-run-check}")
# The folder is emptied first, so that nothing found earlier stays in its cache; a folder that
# this script did not make (build/, a source folder) is refused instead. (A run before the
# marker existed left its list of used files.)
made_here="$build/.made-by-check-run-packages"
if [ -e "$build" ] && [ ! -e "$made_here" ] && [ ! -e "$build/used-files.txt" ]; then
  echo "check-run-packages: $build exists and was not made by this script; give a new folder" >&2
  exit 2
fi
rm -rf "$build"
mkdir -p "$build"
touch "$made_here"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DINTRO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target intro intro-capture >/dev/null
programs="$build/driver/intro $build/tools/intro-capture/intro-capture"

{
  sed -n 's/^[A-Za-z0-9_]*:\(FILEPATH\|PATH\)=\(\/.*\)$/\2/p' "$build/CMakeCache.txt"
  find "$build" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/'
  # shellcheck disable=SC2086
  ldd $programs | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p'
  command -v ffmpeg cmake c++ ld ar
} | grep -v -e "^$top/" -e "^$build" | sort -u > "$build/used-files.txt"

lists=$(grep -v '^#' scripts/packages-run.txt | xargs)
# shellcheck disable=SC2086
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $lists | grep -v '^ ' | tr -d '<>' | sed 's/:.*//' \
    > "$build/run-closure.txt"
dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }' \
    >> "$build/run-closure.txt"
sort -u -o "$build/run-closure.txt" "$build/run-closure.txt"

# The packages that own each file, from dpkg's file lists in one pass: a file is looked up by
# its name, its real path, and either without /usr or with it (merged /usr makes /lib and
# /usr/lib one, which dpkg does not); the first of those that a package owns counts.
mapfile -t files < <(while read -r f; do [ -e "$f" ] && echo "$f"; done < "$build/used-files.txt")
mapfile -t reals < <(realpath "${files[@]}")
for i in "${!files[@]}"; do
  f=${files[i]} real=${reals[i]}
  printf '%s\t%s\n' "$f" "$f" "$f" "$real" "$f" "${real#/usr}" "$f" "/usr$f"
done > "$build/looked-up.tsv"
cut -f2 "$build/looked-up.tsv" | sort -u > "$build/names.txt"
grep -F -x -f "$build/names.txt" /var/lib/dpkg/info/*.list |
  sed 's|^/var/lib/dpkg/info/\([^:]*\)\(:[a-z0-9]*\)\{0,1\}\.list:|\1\t|' > "$build/owned.tsv"

failed=0
while IFS=$'\t' read -r file owners; do
  if [ -z "$owners" ]; then
    [ -d "$file" ] || echo "check-run-packages: $file belongs to no package" >&2
    continue
  fi
  found=0
  for p in ${owners//,/ }; do
    grep -qx "$p" "$build/run-closure.txt" && found=1 && break
  done
  if [ "$found" -eq 0 ]; then
    echo "check-run-packages: $file comes from $owners, which packages-run.txt does not install"
    failed=1
  fi
done < <(awk -F '\t' '
  NR == FNR { if ($2 in owners) owners[$2] = owners[$2] ", " $1; else owners[$2] = $1; next }
  !($1 in done) && ($2 in owners) { done[$1] = 1; print $1 "\t" owners[$2] }
  { seen[$1] = 1 }
  END { for (f in seen) if (!(f in done)) print f "\t" }' "$build/owned.tsv" "$build/looked-up.tsv")
[ "$failed" -eq 0 ] || exit 1

"$build/tools/intro-capture/intro-capture" --frames 30 --video "$build/check.mp4" >/dev/null
[ -s "$build/check.mp4" ] || { echo "check-run-packages: intro-capture made no video"; exit 1; }
echo "check-run-packages: passed ($(wc -l < "$build/used-files.txt") system files, all from the run list)"
