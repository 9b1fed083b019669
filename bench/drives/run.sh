#!/bin/sh
# Disc reading from the fake drive: commands per disc, time per command and
# time per disc for each disc kind, over RUNS runs of ROUNDS discs each; min,
# median and max of the time per disc, and a goal line per kind: the median
# within the 50 ms goal (ratio time/50 ms <= 1).
#   bench/drives/run.sh [BUILD_DIR]      RUNS=5 ROUNDS=2000
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
bench="$build/bin/bench_drives"
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target bench_drives)" >&2; exit 1; }
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
    "$bench" "${ROUNDS:-2000}" >>"$work/lines"
    i=$((i + 1))
done
head -n "$(awk 'END { print NR }' "$work/lines" | awk -v r="$runs" '{ print $1 / r }')" "$work/lines"
for kind in $(awk '{ print $1 }' "$work/lines" | sort -u); do
    # "... time per disc:   0.008 ms  ratio ..." -> 0.008
    stats=$(awk -v k="$kind" '$1 == k { for (i = 1; i <= NF; ++i) if ($i == "disc:" && $(i-1) == "per" && $(i-2) == "time") print $(i+1) }' "$work/lines" | bench_stats)
    echo "  $kind ms per disc: $stats"
    goal "$kind disc read vs 50 ms" "$(echo "$stats" | awk '{ printf "%.4f", $4 / 50 }')" 1
done

# Adding a data disc of 50,000 files against adding the same tree as a folder.
sh "$here/disc-walk.sh" "$build"
