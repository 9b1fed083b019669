#!/usr/bin/env bash
# Runs every benchmark after a build (bash scripts/build.sh) and prints each
# goal as a ratio against a peer measured in the same run; at the end, every
# "goal ..." line the benchmarks printed, each after its benchmark's name,
# and the load average before and after each benchmark.
set -uo pipefail
cd "$(dirname "$0")/.."
export ORBICA_BUILD_DIR=${ORBICA_BUILD_DIR:-$PWD/build}
status=0
# The machine may be shared: each benchmark's goals are printed with the
# one-minute load average before and after it, to read a miss against.
load_now() { cut -d' ' -f1 /proc/loadavg; }
output=$(mktemp)
goals=$(mktemp)
trap 'rm -f "$output" "$goals"' EXIT
for script in bench/*/run.sh; do
  [ -f "$script" ] || continue
  name=${script%/run.sh}
  echo "== $name"
  before=$(load_now)
  echo "load before: $before"
  bash "$script" 2>&1 | tee "$output"
  result=${PIPESTATUS[0]}
  after=$(load_now)
  echo "load after: $after"
  grep '^goal ' "$output" | sed "s|^|$name: |" >>"$goals"
  echo "$name: load $before before, $after after" >>"$goals"
  if [ "$result" -ne 0 ]; then
    status=1
    echo "$name: the benchmark FAILED (status $result)" >>"$goals"
  fi
done
echo
echo "== goals"
cat "$goals"
echo "$(grep -c ' held$' "$goals") held, $(grep -c ' MISSED$' "$goals") missed"
exit $status
