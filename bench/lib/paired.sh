# Shared by the benchmarks' run.sh scripts whose program times its sides
# itself (sourced after alternate.sh, POSIX sh).
#
#   runs_table RUNS 'COMMAND' NAME_1 NAME_2 ...
# runs COMMAND RUNS times; each run prints one line of figures (seconds, or
# any unit that the figures compared share), one per NAME, in that order.
# Inside a run the program times its sides in turn, so drift in the
# machine's load falls on all of them. Prints the min, median and max of
# each figure and leaves the medians in $MEDIAN_1, $MEDIAN_2, ... A run that
# fails or gives fewer figures makes runs_table return 1.
#
#   ratio_of A B
# prints A / B with two decimals (the goal ratio of two medians).

runs_table() {
  _runs=$1 _cmd=$2
  shift 2
  _table=$(mktemp)
  _i=0
  while [ "$_i" -lt "$_runs" ]; do
    _line=$(eval "$_cmd" | tail -n 1) || _line=""
    if [ "$(echo "$_line" | awk '{ print NF }')" -lt $# ]; then
      echo "  run $((_i + 1)) of the benchmark gave no figures" >&2
      rm -f "$_table"
      return 1
    fi
    echo "$_line" >>"$_table"
    _i=$((_i + 1))
  done
  _column=1
  for _name in "$@"; do
    _stats=$(awk -v c="$_column" '{ print $c }' "$_table" | bench_stats)
    echo "  $_name: $_stats"
    eval "MEDIAN_$_column=\$(echo \"\$_stats\" | awk '{ print \$4 }')"
    _column=$((_column + 1))
  done
  rm -f "$_table"
}

ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }'; }
