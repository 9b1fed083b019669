#!/bin/sh
# Disc reading from the fake drive: commands per disc, time per command and
# time per disc as a ratio of the 50 ms goal (goal: ratio < 1).
#   bench/drives/run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
bench="$build/bin/bench_drives"
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target bench_drives)" >&2; exit 1; }
"$bench" "${ROUNDS:-2000}"

# Adding a data disc of 50,000 files against adding the same tree as a folder.
sh "$here/disc-walk.sh" "$build"
