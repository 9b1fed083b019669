#!/usr/bin/env bash
# The RTF save of a report of ENTRIES entries (default 10,000; levels
# category and file-structure) against the HTML save of the same report in
# the same run, both saved in turn in each of RUNS runs (5): min, median and
# max of each, and the goal: RTF not slower than HTML (ratio <= 1).
# LibreOffice then converts the RTF to PDF, which must succeed at that size.
#   bench/rtf/run.sh [BUILD_DIR]      ENTRIES=500 for a quick run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
entries="${ENTRIES:-10000}"
for tool in bench_report bench_rtf; do
  [ -x "$build/bin/$tool" ] || { echo "run.sh: $build/bin/$tool is missing; build it" >&2; exit 1; }
done
command -v bc >/dev/null || { echo "run.sh: bc is not installed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. "$here/../lib/alternate.sh"
. "$here/../lib/paired.sh"

"$build/bin/bench_report" "$work" "$entries" >/dev/null # leaves $work/bench.cds
read -r _ _ _ _ _ htmlbytes _ rtfbytes <<<"$("$build/bin/bench_rtf" "$work/bench.cds" "$work")"
echo "RTF of $entries entries: HTML $((htmlbytes / 1024)) KiB, RTF $((rtfbytes / 1024)) KiB (seconds)"
# "html H rtf R ..." -> "R H"
runs_table "${RUNS:-5}" "'$build/bin/bench_rtf' '$work/bench.cds' '$work' | awk '{ print \$4, \$2 }'" "RTF save" "HTML save"
goal "RTF save vs HTML save" "$(ratio_of "$MEDIAN_1" "$MEDIAN_2")" 1
if command -v soffice >/dev/null; then
  start=$(date +%s.%N)
  if HOME="$work" timeout 600 soffice --headless "-env:UserInstallation=file://$work/profile" \
       --convert-to pdf --outdir "$work" "$work/report.rtf" >/dev/null 2>&1 && [ -s "$work/report.pdf" ]; then
    printf "  LibreOffice         converts it to PDF in %.1f s\n" "$(echo "$(date +%s.%N) - $start" | bc -l)"
  else
    echo "  LibreOffice         FAILED to convert it"; exit 1
  fi
else
  echo "  LibreOffice         not installed, not checked"
fi
