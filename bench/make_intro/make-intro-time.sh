#!/usr/bin/env bash
# How long scripts/make-intro.sh takes to make an intro with the intro's own tune once the
# templates exist, against the goal of 2 s: RUNS intros (3 by default), each with a name and
# pages of its own, timed from the start of the script to its end. A first run builds the
# templates when they are missing or stale; its time is printed apart.
# Usage: bench/make_intro/make-intro-time.sh [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-3}
goal_ms=2000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
make_one() {  # NAME DIR: prints the milliseconds taken
  printf '%s\npresents\n' "$1" >"$work/pages-$1.txt"
  local started
  started=$(now_ms)
  "$top/scripts/make-intro.sh" --name "$1" --pages "$work/pages-$1.txt" --out "$2" >/dev/null
  echo $(($(now_ms) - started))
}

echo "make-intro-time: first intro (builds the templates when needed): $(make_one First "$work/first") ms"
worst=0
for run in $(seq "$runs"); do
  took=$(make_one "Crew $run" "$work/intro-$run")
  [ "$took" -gt "$worst" ] && worst=$took
  echo "make-intro-time: intro $run: $took ms"
done
echo "make-intro-time: the slowest of $runs: $worst ms, $(awk -v a="$worst" -v b="$goal_ms" \
  'BEGIN { printf "%.2f", a / b }') of the 2 s goal"
