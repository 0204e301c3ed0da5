#!/usr/bin/env bash
# Sets everything up and runs every test: the check that scripts/run.sh's packages suffice, the
# unit tests built by g++, the same built by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, the playback tests under ThreadSanitizer, two minutes of fuzzing,
# the Windows cross build (its size and DLLs checked; under Wine its sound and its frames
# against the native ones), and the web build in headless Chromium.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
step() { echo "== $1 (at ${SECONDS} s)"; }

scripts/setup.sh test

step "the run packages alone build the intro and intro-capture"
scripts/check-run-packages.sh build-run-check

step "unit tests"
ctest --test-dir build --output-on-failure -j"$jobs"

# The second compiler builds the sanitizer run, so the unit tests are built once by each.
step "unit tests built by clang, under ASan + UBSan"
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests
ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "playback threads under TSan"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target output_tests mixer_tests
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

step "fuzzing load and render for two minutes"
scripts/fuzz.sh 120 $((jobs < 4 ? jobs : 4))

step "Windows build (MinGW-w64 i686)"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32 -j"$jobs"

step "Windows program's size and DLLs"
scripts/windows-size-check.sh build-win32/driver/intro.exe build-win32/driver/intro-image.exe

step "Windows program under Wine"
scripts/windows-check.sh build-win32/driver/intro.exe build/tools/xmrender/xmrender \
  build/tools/intro-capture/intro-capture build-win32/windows-check

step "Windows frames under Wine against the native frames"
scripts/windows-frames.sh build-win32/tools/intro-capture-win32/intro-capture-win32.exe \
  build/tools/intro-capture/intro-capture build/tools/frame-compare/frame-compare \
  build-win32/windows-frames

step "web intro in headless Chromium"
scripts/web-check.sh build/tools/intro-capture/intro-capture build/tools/xmrender/xmrender \
  build-web/web-check
