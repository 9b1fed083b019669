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
#   bench/storage/run.sh [BUILD_DIR] [SCRATCH_DIR]
#   (SIZE_MIB=1024 RUNS=5 ROUNDS=20 COMMIT_SIZES="64 1024 2048 4096" by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
scratch=${2:-${TMPDIR:-/tmp}}
size=${SIZE_MIB:-1024}
runs=${RUNS:-5}
rounds=${ROUNDS:-20}
sizes=${COMMIT_SIZES:-64 1024 2048 4096}
bench="$build/bin/storage_bench"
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

echo "a small commit (100 bytes rewritten, $rounds commits a run, medians of each run; $runs runs alternating the sizes)"
run=0
while [ "$run" -lt "$runs" ]; do
  for mib in $sizes; do
    "$bench" commit "$work" "$mib" "$rounds" >"$work/commits"
    column_median 1 <"$work/commits" >>"$work/bytes-$mib"
    column_median 2 <"$work/commits" >>"$work/cpu-$mib"
    column_median 3 <"$work/commits" >>"$work/wall-$mib"
  done
  run=$((run + 1))
done
for mib in $sizes; do
  echo "  $mib MiB file:"
  echo "    bytes written: $(bench_stats <"$work/bytes-$mib")"
  echo "    processor microseconds: $(bench_stats <"$work/cpu-$mib")"
  echo "    wall milliseconds: $(bench_stats <"$work/wall-$mib")"
done
first=${sizes%% *}
last=${sizes##* }
ratio_of() {
  awk -v a="$(bench_median <"$work/$1-$last")" -v b="$(bench_median <"$work/$1-$first")" \
    'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }'
}
goal "small commit bytes written, $last MiB / $first MiB file" "$(ratio_of bytes)" 1.10
goal "small commit processor time, $last MiB / $first MiB file" "$(ratio_of cpu)" 1.10
echo "  (wall time, mostly the two syncs: ratio $(ratio_of wall))"
