#!/usr/bin/env bash
# Opening a library of 10,000 entries in 500 categories and loading its tree,
# against pugixml parsing the same catalogue bytes alone.
#   bench/library/run.sh [BUILD_DIR] [extra arguments of bench_library_open]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
shift || true
program="$build/bin/bench_library_open"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing; build the target bench_library_open first" >&2
  exit 1
fi
exec "$program" --entries 10000 --categories 500 --runs 10 "$@"
