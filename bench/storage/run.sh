#!/bin/sh
# Compound-file benchmarks: stream throughput against a plain file on the
# same disk, and the cost of a small commit in a large file.
#   bench/storage/run.sh [BUILD_DIR] [SCRATCH_DIR]      (SIZE_MIB=1024 by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
scratch=${2:-${TMPDIR:-/tmp}}
size=${SIZE_MIB:-1024}
bench="$build/bin/storage_bench"
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target storage_bench)" >&2; exit 1; }
work=$(mktemp -d "$scratch/orbica-storage-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bench" throughput "$work" "$size"
"$bench" commit "$work" "$size"
