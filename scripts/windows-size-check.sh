#!/usr/bin/env bash
# Checks that the Windows program stays one small file in the 64k class: at most 65,536 bytes,
# importing nothing but DLLs that come with Windows, both itself (its unpacking stub) and the
# image that it unpacks at start-up (the linked program before packing).
# Usage: scripts/windows-size-check.sh INTRO_EXE IMAGE_EXE
set -euo pipefail
exe=$1
image=$2
limit=65536
system_dlls="d3d9.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll winmm.dll"

imports() {
  i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

size=$(stat -c %s "$exe")
dlls=$( (imports "$exe"; imports "$image") | sort -u)
echo "windows-size-check: $exe is $size bytes and imports, with its image," $dlls
for dll in $dlls; do
  case " $system_dlls " in
    *" $dll "*) ;;
    *) echo "windows-size-check: $dll is not a DLL of the system"; exit 1 ;;
  esac
done
if [ "$size" -gt "$limit" ]; then
  echo "windows-size-check: larger than $limit bytes"
  exit 1
fi
