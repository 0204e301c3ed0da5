#!/usr/bin/env bash
# Puts the web site together from the web intro's program (the template, which every intro
# shares) and one intro's content block: the page with the intro's name as its title, the
# program and its runtime script stored gzip-compressed, the block in a file of its own
# (content.bin), which the page fetches, and every file but the page named by its content, with
# site.json naming them (scripts/name_site_files.py), so that a cache never mixes two builds.
# scripts/web.sh and scripts/make-intro.sh both use it, so that the two make the same site.
# Usage: scripts/web-site.sh PROGRAM_DIR BLOCK NAME_FILE SITE
# (PROGRAM_DIR: the build's driver/ with intro.js and intro.wasm; SITE is made anew.)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 4 ] || { echo "usage: scripts/web-site.sh PROGRAM_DIR BLOCK NAME_FILE SITE" >&2; exit 2; }
program=$1 block=$2 name_file=$3 site=$4

rm -rf "$site"
mkdir -p "$site"
cp "$top"/platform/web/page/* "$site"/
for file in intro.js intro.wasm; do
  gzip -9 -n -c "$program/$file" >"$site/$file.gz"
done
cp "$block" "$site/content.bin"
python3 - "$site/index.html" "$name_file" <<'PYTHON'
import html, re, sys
page_path, name_path = sys.argv[1:]
name = open(name_path, encoding='ascii').read()
page = open(page_path, encoding='utf-8').read()
page = re.sub(r'<title>[^<]*</title>', lambda _: '<title>' + html.escape(name + '!') + '</title>',
              page, count=1)
open(page_path, 'w', encoding='utf-8').write(page)
PYTHON
python3 "$top"/scripts/name_site_files.py "$site"
