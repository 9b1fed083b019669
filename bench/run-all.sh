#!/usr/bin/env bash
# Runs every benchmark after a build (bash scripts/build.sh) and prints each
# goal as a ratio against a peer measured in the same run.
set -uo pipefail
cd "$(dirname "$0")/.."
export ORBICA_BUILD_DIR=${ORBICA_BUILD_DIR:-$PWD/build}
status=0
for script in bench/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== ${script%/run.sh}"
  bash "$script" || status=1
done
exit $status
