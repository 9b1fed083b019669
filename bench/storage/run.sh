#!/bin/sh
# Compound-file benchmarks, each printed as min, median and max of
# alternating runs:
#  1. stream throughput: SIZE_MIB MiB written (and committed) into a
#     compound file against the same written to a plain file on the same
#     disk (fsynced), and read back from the disk; goal: ours / plain <= 1.25
#  2. the cost of a small commit (100 bytes rewritten in one small stream)
#     in files of 64 MiB, 1 GiB, 2 GiB and 4 GiB, kept sparse so the disk is
#     not filled: bytes written, processor time and wall time per commit;
#     goal: the cost at 4 GiB within 10 % of the cost at 64 MiB
#  3. the same for a small save of a real library: one label changed in a
#     library of 300 discs (content, thumbnails and cover of each, as
#     enrolment writes them) of 64 MiB and of 4 GiB (sparse covers)
#   bench/storage/run.sh [BUILD_DIR] [SCRATCH_DIR]
#   (SIZE_MIB=1024 RUNS=5 ROUNDS=100 COMMIT_SIZES="64 1024 2048 4096" DISCS=300
#   LIBRARY_SIZES="64 4096" LIBRARY_RUNS=3*RUNS by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
scratch=${2:-${TMPDIR:-/tmp}}
size=${SIZE_MIB:-1024}
runs=${RUNS:-5}
rounds=${ROUNDS:-100}
sizes=${COMMIT_SIZES:-64 1024 2048 4096}
bench="$build/bin/storage_bench"
library="$build/bin/library_save_bench"
discs=${DISCS:-300}
library_sizes=${LIBRARY_SIZES:-64 4096}
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target storage_bench)" >&2; exit 1; }
work=$(mktemp -d "$scratch/orbica-storage-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "stream throughput, $size MiB in 64 KiB pieces ($runs alternating runs)"
echo " write:"
alternate "$runs" "compound file" "'$bench' write-ours '$work/ours.cds' $size" \
  "plain file" "'$bench' write-plain '$work/plain.bin' $size"
goal "write throughput, compound file / plain file" "$RATIO" 1.25
echo " read from the disk:"
alternate "$runs" "compound file" "'$bench' read-ours '$work/ours.cds'" \
  "plain file" "'$bench' read-plain '$work/plain.bin'"
goal "read throughput, compound file / plain file" "$RATIO" 1.25
rm -f "$work/ours.cds" "$work/plain.bin"

# Column $1 of every line on standard input: its median.
column_median() { awk -v c="$1" '{ print $c }' | bench_median; }

# costs NAME WHAT "SIZES" RUN: calls RUN FOLDER MIB (one line per save:
# bytes, processor microseconds, wall milliseconds) for each size in turn,
# $runs times, and prints the bytes written, processor and wall
# time per save (medians of each run) at each size and the goal lines of the
# last size against the first.
costs() {
  name=$1 what=$2 list=$3 program=$4 times=${5:-$runs}
  run=0
  while [ "$run" -lt "$times" ]; do
    for mib in $list; do
      "$program" "$work" "$mib" >"$work/lines"
      column_median 1 <"$work/lines" >>"$work/$name-bytes-$mib"
      column_median 2 <"$work/lines" >>"$work/$name-cpu-$mib"
      column_median 3 <"$work/lines" >>"$work/$name-wall-$mib"
    done
    run=$((run + 1))
  done
  for mib in $list; do
    echo "  $mib MiB file:"
    echo "    bytes written: $(bench_stats <"$work/$name-bytes-$mib")"
    echo "    processor microseconds: $(bench_stats <"$work/$name-cpu-$mib")"
    echo "    wall milliseconds: $(bench_stats <"$work/$name-wall-$mib")"
  done
  first=${list%% *}
  last=${list##* }
  ratio_of() {
    awk -v a="$(bench_median <"$work/$name-$1-$last")" -v b="$(bench_median <"$work/$name-$1-$first")" \
      'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }'
  }
  goal "$what bytes written, $last MiB / $first MiB file" "$(ratio_of bytes)" 1.10
  goal "$what processor time, $last MiB / $first MiB file" "$(ratio_of cpu)" 1.10
  echo "  (wall time, mostly the two syncs: ratio $(ratio_of wall))"
}

commit_run() { "$bench" commit "$1" "$2" "$rounds"; }
library_run() { "$library" "$1" "$2" "$discs" "$rounds"; }

echo "a small commit (100 bytes rewritten, $rounds commits a run, medians of each run; $runs runs alternating the sizes)"
costs commit "small commit" "$sizes" commit_run
if [ -x "$library" ]; then
  # A save takes about half a millisecond of processor time, and a run's
  # median moves with the machine by some 20 %: three times the runs.
  library_runs=${LIBRARY_RUNS:-$((runs * 3))}
  echo "a small library save (one label changed in $discs discs, $rounds saves a run; $library_runs runs alternating the sizes)"
  costs library "small library save" "$library_sizes" library_run "$library_runs"
else
  echo "(library_save_bench is not built: the library save is left out)"
fi
