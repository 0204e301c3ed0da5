#!/usr/bin/env bash
# Sets everything up and runs every test: the check that scripts/run.sh's packages suffice, the
# unit tests built by g++, the same built by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, the playback tests under ThreadSanitizer, one minute of fuzzing,
# the Windows cross build (its size and DLLs checked; under Wine its sound and its frames
# against the native ones), the web build in headless Chromium, Firefox ESR and WebKitGTK,
# scripts/make-intro.sh, and last the formatting and clang-tidy check, so that a slip of style
# does not keep the other steps from running. That check builds nothing: it starts once the
# set-up has installed its tools, in the background at the lowest priority, where it takes the
# time that the steps waiting on Wine and the browsers leave idle, and its result is taken last.
# The steps run in the order of the table at the end; the first that fails stops the run, and a
# summary says of every step whether it passed, failed or did not run. The exit code is the
# failed step's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
# Several steps build the same sources again (the run-packages check, your own intro for three
# targets): ccache, which the set-up installs, compiles each file once. CMake takes these as the
# launcher of every build folder that a step configures anew. Paths below the checkout are
# handed to the compiler relative to it, so that another clone of the same sources (a clean
# one, as CI takes) finds what an earlier run compiled.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1

set_up() { scripts/setup.sh test; }

run_packages() { scripts/check-run-packages.sh build-run-check; }

lint_log=$top/build-lint/lint.log
lint_status=$top/build-lint/lint.status
lint_group=""
start_lint() {
  mkdir -p build-lint
  rm -f "$lint_status"
  # A session of its own, so that it can be stopped whole; where the scheduler weighs sessions
  # against each other (autogroups), the session gets the lowest priority too.
  setsid nice -n 19 bash -c '(echo 19 >/proc/self/autogroup) 2>/dev/null
    scripts/lint.sh "$1" >"$2" 2>&1; echo $? >"$3"' lint "$jobs" "$lint_log" "$lint_status" &
  lint_group=$!
}
# A run that stops before the check's result is taken stops the check too.
stop_lint() { [ -z "$lint_group" ] || kill -- "-$lint_group" 2>/dev/null || true; }
trap stop_lint EXIT
lint() {
  if [ ! -e "$lint_status" ]; then
    echo "lint: the check ended before it could give its result"
    return 1
  fi
  cat "$lint_log"
  return "$(cat "$lint_status")"
}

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
  web_in_browsers      "web intro in headless Chromium, Firefox ESR and WebKitGTK"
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
  # The background check has given its result once its job has ended.
  [ "${steps[i]}" = lint ] && [ -n "$lint_group" ] && wait "$lint_group"
  (set -e; "${steps[i]}")
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    results+=("passed   $name")
    [ "${steps[i]}" = set_up ] && start_lint
  else
    results+=("FAILED   $name (exit $status)")
    exit_code=$status
  fi
done

echo "== summary (${SECONDS} s)"
printf '  %s\n' "${results[@]}"
exit "$exit_code"
