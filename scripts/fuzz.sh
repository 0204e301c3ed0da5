#!/usr/bin/env bash
# Fuzzes load, two seconds of render and free_song for SECONDS in JOBS parallel jobs (default:
# one a core) and prints executions, coverage and findings; exits 1 when there is a finding.
# Builds the target and the programs that make its seeds with clang into build-fuzz (every
# library instrumented, ASan + UBSan), whatever state build/ is in. What the jobs find stays in
# build-fuzz/fuzz-corpus for the next run; findings go to build-fuzz/fuzz-findings.
# Usage: scripts/fuzz.sh SECONDS [JOBS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-}
fuzz_jobs=${2:-$(nproc)}
if ! [[ "$seconds" =~ ^[0-9]+$ && "$fuzz_jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [JOBS]" >&2
  exit 2
fi
jobs=$(nproc)
max_len=65536  # room for the patterns and every instrument of the real modules
out=build-fuzz

CC=clang CXX=clang++ cmake -S . -B $out -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_SANITIZE=ON \
  -DINTRO_FUZZ=ON -DINTRO_TESTS=ON >/dev/null
seed_tests="module_tests replay_tests mixer_tests"
# shellcheck disable=SC2086
cmake --build $out -j"$jobs" --target xm_fuzz fuzz_seeds $seed_tests

# Seeds: the modules the unit tests build, the kept fuzz inputs and the real modules, each cut
# to the length limit. The tests' output goes to a log, shown when one of them fails.
built=$out/built-modules
rm -rf "$built" $out/fuzz-seeds $out/fuzz-findings
mkdir -p "$built" $out/fuzz-corpus $out/fuzz-findings
for t in $seed_tests; do
  log=$out/seeds-$t.log
  if ! WRITE_BUILT_MODULES_TO="$built" $out/tests/${t%_tests}/$t >"$log" 2>&1; then
    tail -30 "$log" >&2
    echo "fuzz.sh: $t failed while writing the seeds; its whole output is $log" >&2
    exit 1
  fi
done
shopt -s nullglob
$out/tests/fuzz/fuzz_seeds $out/fuzz-seeds $max_len "$built"/* tests/module/fuzz_inputs/* \
  ../shared/corpus/*.xm ../shared/corpus/*.XM
echo "fuzzing for $seconds s in $fuzz_jobs jobs from $(ls $out/fuzz-seeds | wc -l) seeds"

# Fork mode shares one corpus and one coverage count between the jobs; a finding does not end
# the run, it is counted and kept.
status=0
UBSAN_OPTIONS=print_stacktrace=1 $out/tests/fuzz/xm_fuzz $out/fuzz-corpus $out/fuzz-seeds \
  -fork="$fuzz_jobs" -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
  -dict=tests/fuzz/xm.dict -artifact_prefix=$out/fuzz-findings/ \
  -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 >$out/fuzz.log 2>&1 || status=$?

# The last status line holds the totals:
#   #N: cov: C ft: F corp: K exec/s: E oom/timeout/crash: O/T/X time: S job: J dft_time: D
last=$(grep -E '^#[0-9]+: cov:' $out/fuzz.log | tail -1 || true)
if [ -z "$last" ]; then
  tail -20 $out/fuzz.log >&2
  echo "fuzz.sh: the fuzzer did not run (exit $status); its log is $out/fuzz.log" >&2
  exit 1
fi
read -r executions ooms timeouts crashes < <(echo "$last" | sed -E \
  's|^#([0-9]+):.* oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*|\1 \2 \3 \4|')

# Fork mode counts coverage in its own way and passes over a seed that crashes; replaying the
# seeds and the corpus in one process gives the usual figures and catches such a seed.
$out/tests/fuzz/xm_fuzz -runs=0 -max_len=$max_len -artifact_prefix=$out/fuzz-findings/ \
  $out/fuzz-corpus $out/fuzz-seeds >$out/fuzz-replay.log 2>&1 || crashes=$((crashes + 1))
coverage=$(grep -oE 'INITED cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' $out/fuzz-replay.log || true)

findings=($out/fuzz-findings/*)
echo "executions: $executions"
echo "coverage of seeds and corpus: ${coverage#INITED } inputs"
echo "findings: $crashes crashes, $timeouts timeouts, $ooms out of memory (logs: $out/fuzz*.log)"
if [ "${#findings[@]}" -gt 0 ]; then
  echo "${#findings[@]} inputs kept in $out/fuzz-findings; replay one with $out/tests/fuzz/xm_fuzz FILE"
  printf '  %s\n' "${findings[@]:0:10}"
fi
[ "${#findings[@]}" -eq 0 ] && (( crashes + timeouts + ooms == 0 ))
