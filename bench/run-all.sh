#!/usr/bin/env bash
# Runs every benchmark after a build (bash scripts/build.sh) and prints each
# goal as a ratio against a peer measured in the same run; at the end, every
# "goal ..." line the benchmarks printed, each after its benchmark's name.
set -uo pipefail
cd "$(dirname "$0")/.."
export ORBICA_BUILD_DIR=${ORBICA_BUILD_DIR:-$PWD/build}
status=0
output=$(mktemp)
goals=$(mktemp)
trap 'rm -f "$output" "$goals"' EXIT
for script in bench/*/run.sh; do
  [ -f "$script" ] || continue
  name=${script%/run.sh}
  echo "== $name"
  bash "$script" 2>&1 | tee "$output"
  result=${PIPESTATUS[0]}
  grep '^goal ' "$output" | sed "s|^|$name: |" >>"$goals"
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
