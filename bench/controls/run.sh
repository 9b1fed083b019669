#!/bin/sh
# List control benchmark: filling and paging through 100,000 rows against a
# QTableWidget of the same rows, as a ratio (goal >= 1).
# Usage: bench/controls/run.sh [--small] [BUILD_DIR]   (default $ORBICA_BUILD_DIR, else ./build)
set -e
rows=100000
if [ "${1:-}" = "--small" ]; then
    rows=5000
    shift
fi
build=${1:-${ORBICA_BUILD_DIR:-build}}
"$build/bin/controls_list_scroll_bench" "$rows"
