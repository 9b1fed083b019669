#!/usr/bin/env bash
# Searching a library of ENTRIES x ITEMS items (default 2,000 x 1,000: two
# million files and folders, names of varied words, accents and extensions,
# tags on the audio files) for a rare name (one hit) and a common one (one
# item in ten: 200,000 hits), as a whole process of bench_search (which
# opens the library, searches it as orbica-tool search does and prints the
# same lines; orbica-tool itself first loads the picture codec's Qt
# libraries, some 10 ms more) against rg -c -i -F over the same content documents
# written out to files (a line per item, so that rg counts the items that
# hold the text). Runs alternate; min, median and max of each, and a goal
# line per pattern:
#   rare name     ratio <= 1 (grep speed)
#   200,000 hits  ratio <= 5
#   bench/search/run.sh [BUILD_DIR]      RUNS=5 by default; ENTRIES=100 for a quick run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib/alternate.sh
. "$here/../lib/alternate.sh"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
entries="${ENTRIES:-2000}"
items="${ITEMS:-1000}"
runs="${RUNS:-5}"
search="$build/bin/bench_search"
generate="$build/bin/bench_search_generate"
for program in "$search" "$generate"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing; build bench_search and bench_search_generate" >&2; exit 1; }
done
command -v rg >/dev/null || { echo "run.sh: rg is not installed (scripts/setup-deps.sh installs ripgrep)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "generating $entries entries x $items items ..."
"$generate" "$work" "$entries" "$items"
limit=$((entries * items + 10))
echo "library $(($(stat -c %s "$work/library.cds") / 1048576)) MiB, content documents $(($(du -sb "$work/docs" | cut -f1) / 1048576)) MiB," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
cat "$work/library.cds" "$work"/docs/* >/dev/null # both read from the page cache

ours_command() { echo "'$search' '$work/library.cds' '$1' $limit"; }
rg_command() { echo "rg -c -i -F '$1' '$work/docs'"; }

for query in marmalade holiday; do
  hits=$(eval "$(ours_command "$query")" | wc -l)
  rg_hits=$(eval "$(rg_command "$query")" | awk -F: '{ total += $NF } END { print total + 0 }')
  peak_kb=$( { /usr/bin/time -f '%M' sh -c "$(ours_command "$query") >/dev/null"; } 2>&1 | tail -1)
  echo "\"$query\": $hits hits (rg -c counts $rg_hits lines), peak memory of the search $((peak_kb / 1024)) MiB"
  alternate "$runs" "search" "$(ours_command "$query")" "rg -c -i -F" "$(rg_command "$query")"
  if [ "$query" = marmalade ]; then
    goal "search of a rare name vs rg -c -i -F" "$RATIO" 1.0
  else
    goal "search with $hits hits vs rg -c -i -F" "$RATIO" 5
  fi
done
exit 0
