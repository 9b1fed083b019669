#!/usr/bin/env bash
# Selecting a folder of 100,000 files (goal: under 200 ms, printed against
# parsing its part alone) and browsing an entry of 1,000,000 files in 1,000
# parts (goal: only the shown part held, against holding every part).
#   bench/panes/run.sh [BUILD_DIR] [extra arguments of bench_panes_browse]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
shift || true
program="$build/bin/bench_panes_browse"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing; build the target bench_panes_browse first" >&2
  exit 1
fi
exec "$program" --files 100000 --folders 1000 --per-folder 1000 --runs 5 --browse 50 "$@"
