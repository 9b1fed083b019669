#!/bin/sh
# List control benchmark: filling and paging through 100,000 rows, ours
# against a QTableWidget of the same rows, both timed in turn inside each
# run. Min, median and max over the runs, and the goal: ours no slower
# (ratio ours/QTableWidget <= 1).
# Usage: bench/controls/run.sh [--small] [BUILD_DIR]   (default $ORBICA_BUILD_DIR, else ./build)   RUNS=5
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
. "$here/../lib/paired.sh"
rows=100000
if [ "${1:-}" = "--small" ]; then
    rows=5000
    shift
fi
build=${1:-${ORBICA_BUILD_DIR:-build}}
echo "list of $rows rows, filled and paged through (ms); load average $(cut -d' ' -f1-3 /proc/loadavg)"
# "... ours 123 ms, QTableWidget 456 ms" -> "123 456"
runs_table "${RUNS:-5}" "'$build/bin/controls_list_scroll_bench' $rows | awk '/filled and paged through/ { print \$(NF-4), \$(NF-1) }'" \
    "ours ms" "QTableWidget ms"
goal "list control vs QTableWidget" "$(ratio_of "$MEDIAN_1" "$MEDIAN_2")" 1
