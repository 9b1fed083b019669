#!/usr/bin/env bash
# Importing a library of 2,000 entries with 1,000 files each into an empty
# library (against cp of the file), and its XML export (against
# xmllint --format of the result), ours and the peer in turn RUNS times (5):
# min, median and max of each and a goal line per goal.
#   bench/transfer/run.sh [BUILD_DIR] [extra arguments of bench_transfer]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
shift || true
program="$build/bin/bench_transfer"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing; build the target bench_transfer first" >&2
  exit 1
fi
# The program's status 3 is a missed goal, which its goal line shows; only a
# benchmark that could not run fails.
result=0
"$program" --entries 2000 --files 1000 --runs "${RUNS:-5}" "$@" || result=$?
[ "$result" -eq 0 ] || [ "$result" -eq 3 ] || exit 1
