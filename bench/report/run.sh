#!/usr/bin/env bash
# A report of a library of ENTRIES entries (default 10,000; levels category
# and file-structure, sorted by names; FILE_ITEMS=1 adds each entry's
# top-level files, a report twelve times larger): the time to the
# report XML, to the sorted XML and to the HTML, against xsltproc running the
# same two stylesheets on the same XML with the same parameters, ours and
# xsltproc in turn in each of RUNS runs (5): min, median and max of each.
# Goals: our transformations within 1.2x of xsltproc, the whole report
# within 2 s. Ratios below 1 mean ours was faster. Peak memory is printed too.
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
sizes="$(mktemp)"
trap 'rm -rf "$work" "$sizes"' EXIT

. "$here/../lib/alternate.sh"
. "$here/../lib/paired.sh"
now() { date +%s.%N; }

# One run: ours (it makes its library anew; only the report is timed), then
# xsltproc on the same XML. Prints "sort html total peer_sort peer_html".
one_run() {
  rm -rf "$work"/*
  line="$("$bench" "$work" "$entries" "${extra[@]}")"
  read -r _ _ _ sort _ html _ total _ peak _ xmlbytes _ htmlbytes <<<"$line"
  echo "$peak $xmlbytes $htmlbytes" >"$sizes"
  params=()
  while read -r name value; do params+=(--stringparam "$name" "$value"); done <"$work/params"
  start=$(now)
  xsltproc --nonet "$work/sort.xsl" "$work/report.xml" >"$work/sorted.xml"
  middle=$(now)
  xsltproc --nonet "${params[@]}" "$work/display.xsl" "$work/sorted.xml" >"$work/peer.html"
  end=$(now)
  awk -v s="$sort" -v h="$html" -v t="$total" -v a="$start" -v m="$middle" -v e="$end" \
    'BEGIN { printf "%s %s %s %.6f %.6f %.6f %.6f\n", s, h, t, m - a, e - m, s + h, e - a }'
}

echo "report of $entries entries (seconds); load average $(cut -d' ' -f1-3 /proc/loadavg)"
runs_table "${RUNS:-5}" one_run "sorted XML" "HTML" "whole report" "xsltproc sort" "xsltproc HTML" \
  "our transformations" "xsltproc's"
read -r peak xmlbytes htmlbytes <"$sizes"
echo "  report XML $((xmlbytes / 1024)) KiB, HTML $((htmlbytes / 1024)) KiB, peak memory $((peak / 1024)) MiB"
goal "report sort vs xsltproc" "$(ratio_of "$MEDIAN_1" "$MEDIAN_4")" 1.2
goal "report HTML vs xsltproc" "$(ratio_of "$MEDIAN_2" "$MEDIAN_5")" 1.2
goal "report transformations vs xsltproc" "$(ratio_of "$MEDIAN_6" "$MEDIAN_7")" 1.2
goal "whole report vs 2 s" "$(ratio_of "$MEDIAN_3" 2)" 1
