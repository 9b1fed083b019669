#!/usr/bin/env bash
# Opening a library and building its tree at 10,000, 20,000, 80,000 and
# 100,000 entries, alternated with pugixml parsing the same catalogue bytes
# (goal: at most 3 times the parse at every size, 100,000 entries under
# 300 ms), and the peak memory against the catalogue (goal: at most 5 times).
#   bench/library/run.sh [BUILD_DIR] [extra arguments of bench_library_open]
# A missed goal shows in its goal line; the status fails only when the
# benchmark could not run (the program's status 3 is a missed goal).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
shift || true
program="$build/bin/bench_library_open"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing; build the target bench_library_open first" >&2
  exit 1
fi
status=0
for entries in 10000 20000 80000 100000; do
  "$program" --entries "$entries" --runs 11 "$@"
  result=$?
  [ "$result" -eq 0 ] || [ "$result" -eq 3 ] || status=1
done
exit $status
