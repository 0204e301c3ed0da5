#!/usr/bin/env bash
# The maker page against its two goals, in headless Chromium: the time from the last key of a
# changed name to the new intro's first frame in the preview, with the intro's own tune (RUNS
# names, 5 by default; goal at most 1 s), once the person has answered the preview's question;
# and the size of everything the page loads, as its files are stored, compressed (goal at
# most 1 MiB). Builds the site and the maker first (scripts/web.sh --build-only).
# Usage: bench/maker/maker-time.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
cd "$top"
JOBS=${JOBS:-$(nproc)} scripts/web.sh --build-only >/dev/null
(cd tests/web && [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error)
size=$(find build-web/maker -type f -exec cat {} + | wc -c)
echo "maker-time: the maker page is $size bytes," \
     "$(awk -v a="$size" 'BEGIN { printf "%.2f", a / 1048576 }') of the 1 MiB goal"
node bench/maker/maker_time.js "$runs"
