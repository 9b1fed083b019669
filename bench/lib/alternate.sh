# Shared by the benchmarks' run.sh scripts (sourced, POSIX sh).
#
#   alternate RUNS NAME_A 'COMMAND A' NAME_B 'COMMAND B'
# runs A and B in turn RUNS times (A B A B ..., so drift in the machine's load
# falls on both), each as a whole process with its output thrown away, and
# prints the min, median and max wall seconds of each and the ratio of the
# medians. The ratio is left in $RATIO, the medians in $MEDIAN_A and $MEDIAN_B.
#
#   goal NAME RATIO LIMIT
# prints one goal line ("goal NAME: ratio R (goal <= LIMIT) held|MISSED") and
# remembers a missed goal in $GOALS_MISSED, so a run.sh can end with
# `exit $GOALS_MISSED` if it wants a failing status.

GOALS_MISSED=0

bench_now() { date +%s.%N; }

# Wall seconds of one evaluated command; its output goes nowhere.
bench_time() {
  _start=$(bench_now)
  eval "$1" >/dev/null 2>&1
  _end=$(bench_now)
  awk -v a="$_start" -v b="$_end" 'BEGIN { printf "%.6f\n", b - a }'
}

# min, median and max of the numbers on standard input, one line.
bench_stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "min 0 median 0 max 0"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "min %.4f median %.4f max %.4f\n", v[1], m, v[NR] }'
}

bench_median() { bench_stats | awk '{ print $4 }'; }

alternate() {
  _runs=$1 _nameA=$2 _cmdA=$3 _nameB=$4 _cmdB=$5
  _fa=$(mktemp) _fb=$(mktemp)
  _i=0
  while [ "$_i" -lt "$_runs" ]; do
    bench_time "$_cmdA" >>"$_fa"
    bench_time "$_cmdB" >>"$_fb"
    _i=$((_i + 1))
  done
  echo "  $_nameA seconds: $(bench_stats <"$_fa")"
  echo "  $_nameB seconds: $(bench_stats <"$_fb")"
  MEDIAN_A=$(bench_median <"$_fa") MEDIAN_B=$(bench_median <"$_fb")
  RATIO=$(awk -v a="$MEDIAN_A" -v b="$MEDIAN_B" 'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }')
  rm -f "$_fa" "$_fb"
}

goal() {
  if awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then
    echo "goal $1: ratio $2 (goal <= $3) held"
  else
    echo "goal $1: ratio $2 (goal <= $3) MISSED"
    GOALS_MISSED=1
  fi
}
