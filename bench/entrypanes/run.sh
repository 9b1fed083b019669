#!/usr/bin/env bash
# A category of 10,000 entries ready to show (goal: 100 ms or less, printed
# against parsing its catalogue alone) and a folder of 5,000 thumbnails
# scrolled end to end (goal: no frame over 50 ms, printed against reading
# its "thu" stream alone).
#   bench/entrypanes/run.sh [BUILD_DIR]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
status=0
for program in bench_entrypanes_category bench_entrypanes_thumbnails; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "run.sh: $build/bin/$program is missing; build the target $program first" >&2
    status=1
    continue
  fi
done
[ "$status" -eq 0 ] || exit "$status"
# Each program's status 2 is a missed goal, which its goal line shows; only a
# benchmark that could not run fails.
run() {
  local result=0
  "$@" || result=$?
  [ "$result" -eq 0 ] || [ "$result" -eq 2 ] || status=1
}
run "$build/bin/bench_entrypanes_category" --entries 10000 --runs 15
run "$build/bin/bench_entrypanes_thumbnails" --pictures 5000 --runs 3
exit "$status"
