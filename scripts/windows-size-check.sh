#!/usr/bin/env bash
# Checks that the Windows program stays one small file: at most 128 KiB, and importing nothing
# but DLLs that come with Windows.
# Usage: scripts/windows-size-check.sh INTRO_EXE
set -euo pipefail
exe=$1
limit=131072
system_dlls="d3d9.dll gdi32.dll kernel32.dll msvcrt.dll user32.dll winmm.dll"

size=$(stat -c %s "$exe")
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "windows-size-check: $exe is $size bytes and imports" $dlls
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
