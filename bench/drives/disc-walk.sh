#!/bin/sh
# Adding a data disc of FILES files (in FOLDERS folders) from its mount point
# through the fake drive, against adding the same tree as a folder: the disc
# layer must add no cost beyond its few commands (goal: ratio <= 1.05). The
# same tree walked by find -printf (names, sizes, times) is printed as the
# floor of any walk.
#   bench/drives/disc-walk.sh [BUILD_DIR] [SCRATCH_DIR]
#   (FILES=50000 FOLDERS=5000 RUNS=5 by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
scratch=${2:-${TMPDIR:-/tmp}}
files=${FILES:-50000}
folders=${FOLDERS:-5000}
runs=${RUNS:-5}
tool="$build/bin/orbica-tool"
model="$here/../../tests/data/drives/data.json"
[ -x "$tool" ] || { echo "disc-walk.sh: $tool is not built" >&2; exit 1; }
work=$(mktemp -d "$scratch/orbica-disc-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/disc" "$files" "$folders" <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths = [root]
os.makedirs(root)
for i in range(folders):
    parent = paths[i // 10] if i >= 10 else root
    path = os.path.join(parent, "d%05d" % i)
    os.makedirs(path)
    paths.append(path)
for i in range(files):
    with open(os.path.join(paths[1 + i % folders], "f%06d.txt" % i), "wb") as f:
        f.write(b"x" * (i % 97))
PY
"$tool" lib new "$work/empty.cds" >/dev/null
"$tool" lib addcat "$work/empty.cds" "" Discs >/dev/null

echo "disc walk: $files files in $folders folders, $runs runs each"
disc="cp $work/empty.cds $work/a.cds && $tool lib add-disc $work/a.cds 1 --fake $model --mount $work/disc --options 0x40"
folder="cp $work/empty.cds $work/b.cds && $tool lib add-folder $work/b.cds 1 $work/disc --label Disc"
alternate "$runs" add-disc "$disc" add-folder "$folder"
goal disc-walk-vs-folder "$RATIO" 1.05
alternate "$runs" add-disc "$disc" find "find $work/disc -printf '%p %s %T@\n'"
echo "  add-disc against find -printf: ratio $RATIO (the floor of a walk; no goal)"
