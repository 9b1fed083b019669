#!/usr/bin/env bash
# A report of a library of ENTRIES entries (default 10,000; levels category
# and file-structure, sorted by names; FILE_ITEMS=1 adds each entry's
# top-level files, a report twelve times larger): the time to the
# report XML, to the sorted XML and to the HTML, against xsltproc running the
# same two stylesheets on the same XML with the same parameters. Goals: our
# transformations within 1.2x of xsltproc, the whole report within 2 s.
# Ratios below 1 mean ours was faster. Peak memory is printed too.
#   bench/report/run.sh [BUILD_DIR]      ENTRIES=500 for a quick run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
entries="${ENTRIES:-10000}"
extra=()
[ "${FILE_ITEMS:-0}" = 1 ] && extra=(--file-items)
bench="$build/bin/bench_report"
[ -x "$bench" ] || { echo "run.sh: $bench is missing; build bench_report" >&2; exit 1; }
for peer in xsltproc bc; do
  command -v "$peer" >/dev/null || { echo "run.sh: $peer is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
ratio() { echo "scale=3; $1 / $2" | bc -l; }

# Best of three runs of ours (each makes its library anew; only the report is timed).
best_line=""
best_total=""
for _ in 1 2 3; do
  rm -rf "$work"/*
  line="$("$bench" "$work" "$entries" "${extra[@]}")"
  total="$(echo "$line" | awk '{print $8}')"
  if [ -z "$best_total" ] || [ "$(echo "$total < $best_total" | bc -l)" = 1 ]; then best_total=$total; best_line=$line; fi
done
read -r _ xml _ sort _ html _ total _ peak _ xmlbytes _ htmlbytes <<<"$best_line"

params=()
while read -r name value; do params+=(--stringparam "$name" "$value"); done <"$work/params"
best_peer=""
for _ in 1 2 3; do
  start=$(now)
  xsltproc --nonet "$work/sort.xsl" "$work/report.xml" >"$work/sorted.xml"
  middle=$(now)
  xsltproc --nonet "${params[@]}" "$work/display.xsl" "$work/sorted.xml" >"$work/peer.html"
  end=$(now)
  s=$(echo "$middle - $start" | bc -l); h=$(echo "$end - $middle" | bc -l)
  if [ -z "$best_peer" ] || [ "$(echo "$s + $h < $best_peer" | bc -l)" = 1 ]; then best_peer=$(echo "$s + $h" | bc -l); peer_sort=$s; peer_html=$h; fi
done

echo "report of $entries entries: report XML $((xmlbytes / 1024)) KiB, HTML $((htmlbytes / 1024)) KiB"
printf "  report XML          %.3f s\n" "$xml"
printf "  sorted XML          %.3f s   xsltproc %.3f s   ratio %s (goal <= 1.2)\n" "$sort" "$peer_sort" "$(ratio "$sort" "$peer_sort")"
printf "  HTML                %.3f s   xsltproc %.3f s   ratio %s (goal <= 1.2)\n" "$html" "$peer_html" "$(ratio "$html" "$peer_html")"
printf "  transformations     ratio %s (goal <= 1.2)\n" "$(ratio "$(echo "$sort + $html" | bc -l)" "$best_peer")"
printf "  whole report        %.3f s (goal <= 2 s)\n" "$total"
printf "  peak memory         %d MiB\n" "$((peak / 1024))"
