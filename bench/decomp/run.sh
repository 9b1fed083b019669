#!/bin/sh
# Archive listing benchmarks, each as a ratio against a peer run here and now:
#   1. our DEFLATE decoder against zlib's inflate on mixed data (goal >= 0.7);
#   2. listing a zip of many members against "unzip -Z -1" (goal: faster, ratio > 1).
# Usage: bench/decomp/run.sh [--small] [BUILD_DIR]   (default $ORBICA_BUILD_DIR, else ./build)
set -e
mib=100
members=100000
if [ "${1:-}" = "--small" ]; then
    mib=4
    members=2000
    shift
fi
build=${1:-${ORBICA_BUILD_DIR:-build}}
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/decomp_inflate_bench" "$mib"

/usr/bin/python3 - "$work/many.zip" "$members" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr('folder%03d/file%06d.txt' % (i % 500, i), b'x')
PY
now() { date +%s%N; }
best_ours=0; best_peer=0
for round in 1 2 3; do
    t0=$(now); "$bin/decomp_zip_list_bench" "$work/many.zip" > /dev/null; t1=$(now)
    unzip -Z -1 "$work/many.zip" > /dev/null; t2=$(now)
    ours=$((t1 - t0)); peer=$((t2 - t1))
    if [ $best_ours -eq 0 ] || [ $ours -lt $best_ours ]; then best_ours=$ours; fi
    if [ $best_peer -eq 0 ] || [ $peer -lt $best_peer ]; then best_peer=$peer; fi
done
echo "zip listing of $members members: ours $((best_ours / 1000000)) ms, unzip -Z -1 $((best_peer / 1000000)) ms"
awk -v a="$best_peer" -v b="$best_ours" 'BEGIN { printf "ratio unzip/ours time: %.2f (goal > 1)\n", a / b }'
