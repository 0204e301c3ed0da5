#!/usr/bin/env bash
# Puts the web site together from the web intro's program (the template, which every intro
# shares) and one intro's content block: the page with the intro's name as its title, the
# program and its runtime script stored gzip-compressed, and the block in a file named by its
# contents (content-HASH.bin, so that a cache never serves an old one), which the page fetches.
# scripts/web.sh and scripts/make-intro.sh both use it, so that the two make the same site.
# Usage: scripts/web-site.sh PROGRAM_DIR BLOCK NAME_FILE SITE
# (PROGRAM_DIR: the build's driver/ with intro.js, intro.wasm and intro.worker.js; SITE is
# made anew.)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 4 ] || { echo "usage: scripts/web-site.sh PROGRAM_DIR BLOCK NAME_FILE SITE" >&2; exit 2; }
program=$1 block=$2 name_file=$3 site=$4

rm -rf "$site"
mkdir -p "$site"
cp "$top"/platform/web/page/* "$program/intro.worker.js" "$site"/
for file in intro.js intro.wasm; do
  gzip -9 -n -c "$program/$file" >"$site/$file.gz"
done
content=content-$(sha256sum "$block" | head -c 16).bin
cp "$block" "$site/$content"
python3 - "$site/index.html" "$name_file" "$content" <<'PYTHON'
import html, re, sys
page_path, name_path, content = sys.argv[1:]
name = open(name_path, encoding='ascii').read()
page = open(page_path, encoding='utf-8').read()
page = re.sub(r'<title>[^<]*</title>', lambda _: '<title>' + html.escape(name + '!') + '</title>',
              page, count=1)
page = page.replace('data-content="content.bin"', 'data-content="' + content + '"', 1)
open(page_path, 'w', encoding='utf-8').write(page)
PYTHON
