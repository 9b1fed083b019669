#!/bin/sh
# Archive listing benchmarks, each against a peer run here and now:
#   1. our DEFLATE decoder against zlib's inflate on mixed data, both timed
#      in turn inside each run (goal: at least 0.7 of zlib's speed, that is
#      ratio ours/zlib time <= 1.43);
#   2. listing a zip of many members against "unzip -Z -1", whole processes
#      alternating (goal: faster, ratio ours/unzip <= 1).
# Min, median and max over the runs and a goal line each.
# Usage: bench/decomp/run.sh [--small] [BUILD_DIR]   (default $ORBICA_BUILD_DIR, else ./build)   RUNS=5
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
. "$here/../lib/paired.sh"
mib=100
members=100000
if [ "${1:-}" = "--small" ]; then
    mib=4
    members=2000
    shift
fi
runs=${RUNS:-5}
build=${1:-${ORBICA_BUILD_DIR:-build}}
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo "inflate $mib MiB (seconds, the best of the program's own rounds per run)"
# "inflate N MiB (M compressed): zlib 0.123 s, ours 0.456 s" -> "0.456 0.123"
runs_table "$runs" "'$bin/decomp_inflate_bench' $mib | awk '/^inflate/ { print \$(NF-1), \$(NF-4) }'" "ours" "zlib"
goal "inflate vs zlib (time; speed >= 0.70 of zlib's)" "$(ratio_of "$MEDIAN_1" "$MEDIAN_2")" 1.43

/usr/bin/python3 - "$work/many.zip" "$members" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr('folder%03d/file%06d.txt' % (i % 500, i), b'x')
PY
echo "zip listing of $members members"
alternate "$runs" "ours" "'$bin/decomp_zip_list_bench' '$work/many.zip'" "unzip -Z -1" "unzip -Z -1 '$work/many.zip'"
goal "zip listing vs unzip -Z -1" "$RATIO" 1
