#!/usr/bin/env bash
# Installs the Debian packages of the given lists (one a line, '#' for comments) that are not
# installed yet, through apt-get as root or through sudo.
# Usage: scripts/install-packages.sh LIST...
set -euo pipefail

wanted=$(cat "$@" | grep -v '^#' | xargs)
missing=""
for p in $wanted; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: $missing"
# The Windows program is tested under 32-bit Wine.
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -q i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -q
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
