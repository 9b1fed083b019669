#!/bin/sh
# Enrolment benchmarks, each goal printed as a ratio against a peer of the
# same run:
#  1. names, sizes and times of FILES files in FOLDERS folders against
#     find -printf (the walk-and-stat floor); goal <= 1.5
#  2. every reading on, per file kind (MP3, Ogg, PDF, zip, JPEG): seconds
#     per file; thumbnails of the JPEGs against vipsthumbnail; goal <= 1.0
#  3. peak memory against the written content at two tree sizes; goal: the
#     peak does not grow with the tree (ratio of peaks near 1)
#   bench/enrol/run.sh [BUILD_DIR] [SCRATCH_DIR]
#   (FILES=200000 FOLDERS=20000 MIXED=200 by default; smaller for a check)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
scratch=${2:-${TMPDIR:-/tmp}}
files=${FILES:-200000}
folders=${FOLDERS:-20000}
mixed=${MIXED:-200}
bench="$build/bin/bench_enrol"
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target bench_enrol)" >&2; exit 1; }
work=$(mktemp -d "$scratch/orbica-enrol-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
value() { sed -n "s/^$1: //p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }'; }

# A tree of $2 files spread over $3 folders, ten folders to a parent.
make_tree() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths = [root]
for i in range(folders):
    parent = paths[i // 10] if i >= 10 else root
    path = os.path.join(parent, "d%05d" % i)
    os.makedirs(path, exist_ok=True)
    paths.append(path)
for i in range(files):
    with open(os.path.join(paths[1 + i % folders], "f%06d.txt" % i), "wb") as f:
        f.write(b"x" * (i % 97))
PY
}

echo "== walk: $files files in $folders folders"
make_tree "$work/tree" "$files" "$folders"
find "$work/tree" -printf '%s %T@ %p\n' > /dev/null   # warm the caches for both
start=$(now); find "$work/tree" -printf '%s %T@ %p\n' > /dev/null; end=$(now)
floor=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
ours=$("$bench" walk "$work/tree" | value seconds)
echo "walk seconds: $ours, find seconds: $floor, ratio: $(ratio "$ours" "$floor") (goal <= 1.5)"

echo "== readings per file kind: $mixed files each"
mkdir -p "$work/seed" "$work/jpeg-out"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=2 -id3v2_version 3 -metadata title=T -y "$work/seed/a.mp3"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=2 -c:a libvorbis -y "$work/seed/a.ogg"
convert -size 1600x1200 plasma:fractal -quality 85 "$work/seed/a.jpg"
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R /Info << /Title (T) >> >>\n%%%%EOF\n' > "$work/seed/a.pdf"
(cd "$work/seed" && zip -q a.zip a.pdf a.ogg)
for kind in mp3 ogg pdf zip jpg; do
  mkdir -p "$work/$kind"
  i=0
  while [ "$i" -lt "$mixed" ]; do cp "$work/seed/a.$kind" "$work/$kind/f$i.$kind"; i=$((i + 1)); done
  seconds=$("$bench" full "$work/$kind" | value seconds)
  echo "$kind: $(awk -v s="$seconds" -v n="$mixed" 'BEGIN { printf "%.6f", s / n }') seconds per file"
done
ours=$("$bench" thumbs "$work"/jpg/*.jpg | value seconds)
start=$(now); vipsthumbnail -s 64x64 -o "$work/jpeg-out/%s.jpg" "$work"/jpg/*.jpg; end=$(now)
peer=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
echo "thumbnail seconds: $ours, vipsthumbnail seconds: $peer, ratio: $(ratio "$ours" "$peer") (goal <= 1.0)"

echo "== peak memory against written content"
small=$(( files / 4 )); smallFolders=$(( folders / 4 ))
make_tree "$work/small" "$small" "$smallFolders"
outSmall=$("$bench" walk "$work/small")
outLarge=$("$bench" walk "$work/tree")
rssSmall=$(echo "$outSmall" | value "peak rss kb"); rssLarge=$(echo "$outLarge" | value "peak rss kb")
bytesSmall=$(echo "$outSmall" | value "content bytes"); bytesLarge=$(echo "$outLarge" | value "content bytes")
echo "small tree: peak $rssSmall KiB for $bytesSmall content bytes; large tree: peak $rssLarge KiB for $bytesLarge content bytes"
echo "peak growth: $(ratio "$rssLarge" "$rssSmall") for content growth $(ratio "$bytesLarge" "$bytesSmall") (goal: growth well below the content's)"
