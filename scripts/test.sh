#!/usr/bin/env bash
# Sets everything up and runs every test: the check that scripts/run.sh's packages suffice, the
# unit tests built by g++, the same built by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, the playback tests under ThreadSanitizer, one minute of fuzzing,
# the Windows cross build (its size and DLLs checked; under Wine its sound and its frames
# against the native ones), the web build in headless Chromium and Firefox ESR,
# scripts/make-intro.sh, and last the formatting and clang-tidy check, so that a slip of style
# does not keep the other steps from running.
# The steps run in the order of the table at the end; the first that fails stops the run, and a
# summary says of every step whether it passed, failed or did not run. The exit code is the
# failed step's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
# Several steps build the same sources again (the run-packages check, your own intro for three
# targets): ccache, which the set-up installs, compiles each file once. CMake takes these as the
# launcher of every build folder that a step configures anew.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache

set_up() { scripts/setup.sh test; }

run_packages() { scripts/check-run-packages.sh build-run-check; }

lint() { scripts/lint.sh "$jobs"; }

unit_tests() { ctest --test-dir build --output-on-failure -j"$jobs"; }

# The second compiler builds the sanitizer run, so the unit tests are built once by each. It
# builds them in the fuzzing's folder with fuzz.sh's configuration (every library also
# instrumented for coverage, which changes nothing they do), so that the fuzzing step finds its
# libraries and seed programs built.
sanitized_unit_tests() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DINTRO_SANITIZE=ON -DINTRO_FUZZ=ON -DINTRO_TESTS=ON >/dev/null
  cmake --build build-fuzz -j"$jobs" --target unit_tests
  ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
}

threads_under_tsan() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_TSAN=ON >/dev/null
  cmake --build build-tsan -j"$jobs" --target output_tests mixer_tests
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads
}

# fuzz.sh runs on build/ configured as scripts/run.sh leaves it (without the tests), which it
# must not depend on; build/ gets its tests back afterwards, whatever fuzz.sh did.
fuzzing() {
  cmake -S . -B build -DINTRO_TESTS=OFF >/dev/null
  local status=0
  scripts/fuzz.sh 60 $((jobs < 4 ? jobs : 4)) || status=$?
  cmake -S . -B build -DINTRO_TESTS=ON >/dev/null
  return "$status"
}

windows_build() {
  cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-win32 -j"$jobs"
}

windows_size() {
  scripts/windows-size-check.sh build-win32/driver/intro.exe build-win32/driver/intro-image.exe
}

windows_sound() {
  scripts/windows-check.sh build-win32/driver/intro.exe build/tools/xmrender/xmrender \
    build/tools/intro-capture/intro-capture build-win32/windows-check
}

windows_frames() {
  scripts/windows-frames.sh build-win32/tools/intro-capture-win32/intro-capture-win32.exe \
    build/tools/intro-capture/intro-capture build/tools/frame-compare/frame-compare \
    build-win32/windows-frames
}

web_in_browsers() {
  scripts/web-check.sh build/tools/intro-capture/intro-capture build/tools/xmrender/xmrender \
    build-web/web-check
}

# Its own output lies outside build-intro/, which make-intro.sh keeps for itself.
your_own_intro() { JOBS=$jobs scripts/make-intro-check.sh build/make-intro-check; }

# Every step: the function that runs it, then what the summary calls it.
steps=(
  set_up               "set-up and build"
  run_packages         "the run packages alone build the intro and intro-capture"
  unit_tests           "unit tests"
  sanitized_unit_tests "unit tests built by clang, under ASan + UBSan"
  threads_under_tsan   "playback threads under TSan"
  fuzzing              "fuzzing load and render for a minute, after run.sh's configuration"
  windows_build        "Windows build (MinGW-w64 i686)"
  windows_size         "Windows program's size and DLLs"
  windows_sound        "Windows program under Wine"
  windows_frames       "Windows frames under Wine against the native frames"
  web_in_browsers      "web intro in headless Chromium and Firefox ESR"
  your_own_intro       "your own intro (scripts/make-intro.sh): bad inputs, then one made on Linux, Windows and the web"
  lint                 "formatting and clang-tidy's bug-prone checks"
)

results=()
exit_code=0
for ((i = 0; i < ${#steps[@]}; i += 2)); do
  name=${steps[i + 1]}
  if [ "$exit_code" -ne 0 ]; then
    results+=("not run  $name")
    continue
  fi
  echo "== $name (at ${SECONDS} s)"
  # A subshell outside any condition keeps `set -e` working inside the step.
  set +e
  (set -e; "${steps[i]}")
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    results+=("passed   $name")
  else
    results+=("FAILED   $name (exit $status)")
    exit_code=$status
  fi
done

echo "== summary (${SECONDS} s)"
printf '  %s\n' "${results[@]}"
exit "$exit_code"
