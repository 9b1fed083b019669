#!/usr/bin/env bash
# Selecting a folder of 25,000, 100,000, 200,000 and 400,000 files of
# realistic names, alternated in one process with parsing its part alone
# (goal: 100,000 files in at most 5 times the parse; the ratio at 400,000
# within 1.3 times the ratio at 25,000), and browsing an entry of
# 1,000,000 files in 1,000 parts (goal: only the shown part held).
#   bench/panes/run.sh [BUILD_DIR] [extra arguments of bench_panes_browse]
# A missed goal shows in its goal line; the status fails only when the
# benchmark could not run (the program's status 3 is a missed goal).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
shift || true
program="$build/bin/bench_panes_browse"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing; build the target bench_panes_browse first" >&2
  exit 1
fi
"$program" --files 25000,100000,200000,400000 --runs 7 --folders 1000 --per-folder 1000 --browse 50 "$@"
status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 3 ]
