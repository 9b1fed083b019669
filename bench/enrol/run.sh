#!/bin/sh
# Enrolment benchmarks, ours and a peer alternating as whole processes, each
# figure the min, median and max of RUNS runs, each goal a ratio of medians:
#  1. a real tree: FILES files in FOLDERS folders with eight extensions, one
#     file in eight a real 320x240 JPEG (a handful of distinct pictures,
#     some with EXIF), enrolled with every reading off and the library saved,
#     against find -printf (the walk-and-stat floor); goal <= 1.5
#  2. every reading on, per file kind (MP3, Ogg, PDF, zip, JPEG): seconds
#     per file (no peer)
#  3. thumbnails of camera-sized photos (PHOTOS distinct 4000x3000 JPEGs)
#     against vipsthumbnail; goal <= 1.0
#  4. peak memory at two tree sizes; goal: the peak does not grow with the
#     tree (ratio of peaks well below the ratio of contents)
#   bench/enrol/run.sh [BUILD_DIR] [SCRATCH_DIR]
# Defaults: FILES=200000 FOLDERS=20000 RUNS=7 PHOTOS=8 MIXED=200. A quick
# check: FILES=20000 FOLDERS=2000 RUNS=3 PHOTOS=3 MIXED=50 bench/enrol/run.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-$here/../../build}}
scratch=${2:-${TMPDIR:-/tmp}}
files=${FILES:-200000}
folders=${FOLDERS:-20000}
runs=${RUNS:-7}
photos=${PHOTOS:-8}
mixed=${MIXED:-200}
bench="$build/bin/bench_enrol"
[ -x "$bench" ] || { echo "run.sh: $bench is not built (cmake --build $build --target bench_enrol)" >&2; exit 1; }
for tool in convert vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed (scripts/setup-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d "$scratch/orbica-enrol-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
value() { sed -n "s/^$1: //p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1e-9; printf "%.2f", a / b }'; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# Distinct small pictures for the tree; exiftool (when there) gives some of
# them the EXIF block a camera writes.
mkdir -p "$work/seed"
for i in 1 2 3 4 5 6; do
  convert -size 320x240 -seed "$i" plasma:fractal -quality 85 "$work/seed/p$i.jpg"
done
if command -v exiftool >/dev/null; then
  exiftool -q -overwrite_original -Make=Bench -Model=Camera -FNumber=2.8 -ExposureTime=1/125 \
    -DateTimeOriginal="2020:01:02 03:04:05" "$work/seed/p2.jpg" "$work/seed/p5.jpg"
fi

# $2 files over $3 folders, ten folders to a parent; extensions in turn, the
# JPEGs copies of the seeds, the rest a few bytes each.
make_tree() {
  /usr/bin/python3 - "$1" "$2" "$3" "$work"/seed/p*.jpg <<'PY'
import os, sys
root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pictures = [open(p, "rb").read() for p in sys.argv[4:]]
extensions = ["txt", "jpg", "mp3", "pdf", "doc", "zip", "html", "c"]
paths = [root]
os.makedirs(root, exist_ok=True)
for i in range(folders):
    parent = paths[i // 10] if i >= 10 else root
    path = os.path.join(parent, "d%05d" % i)
    os.makedirs(path, exist_ok=True)
    paths.append(path)
for i in range(files):
    extension = extensions[i % len(extensions)]
    with open(os.path.join(paths[1 + i % folders], "f%06d.%s" % (i, extension)), "wb") as f:
        f.write(pictures[(i // len(extensions)) % len(pictures)] if extension == "jpg" else b"x" * (i % 97))
PY
}

echo "== enrolment of a real tree: $files files in $folders folders, one in eight a JPEG, library saved"
make_tree "$work/tree" "$files" "$folders"
find "$work/tree" -printf '%s %T@ %p\n' > /dev/null   # warm the caches for both
"$bench" walk "$work/tree" > /dev/null
alternate "$runs" ours "'$bench' walk '$work/tree'" find "find '$work/tree' -printf '%s %T@ %p\n'"
goal "enrol tree against find" "$RATIO" 1.5

echo "== every reading on, per file kind: $mixed files each"
mkdir -p "$work/kinds"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=2 -id3v2_version 3 -metadata title=T -y "$work/kinds/a.mp3"
ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=2 -c:a libvorbis -y "$work/kinds/a.ogg"
cp "$work/seed/p2.jpg" "$work/kinds/a.jpg"
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R /Info << /Title (T) >> >>\n%%%%EOF\n' > "$work/kinds/a.pdf"
(cd "$work/kinds" && zip -q a.zip a.pdf a.ogg)
for kind in mp3 ogg pdf zip jpg; do
  mkdir -p "$work/$kind"
  i=0
  while [ "$i" -lt "$mixed" ]; do cp "$work/kinds/a.$kind" "$work/$kind/f$i.$kind"; i=$((i + 1)); done
  i=0
  : > "$work/per-file"
  while [ "$i" -lt "$runs" ]; do
    "$bench" full "$work/$kind" | value seconds | awk -v n="$mixed" '{ printf "%.3f\n", $1 * 1e6 / n }' >> "$work/per-file"
    i=$((i + 1))
  done
  echo "  $kind microseconds per file: $(bench_stats < "$work/per-file")"
done

echo "== thumbnails of $photos distinct 4000x3000 photos"
mkdir -p "$work/photos" "$work/vips-out"
i=1
while [ "$i" -le "$photos" ]; do
  convert -size 1000x750 -seed "$i" plasma:fractal -resize 4000x3000 -attenuate 0.3 +noise Gaussian \
    -quality 90 "$work/photos/photo$i.jpg"
  i=$((i + 1))
done
alternate "$runs" ours "'$bench' thumbs '$work'/photos/*.jpg" vipsthumbnail \
  "vipsthumbnail -s 64x64 -o '$work/vips-out/%s.jpg' '$work'/photos/*.jpg"
goal "thumbnails against vipsthumbnail" "$RATIO" 1.0

echo "== peak memory against written content"
small=$((files / 4)) smallFolders=$((folders / 4))
make_tree "$work/small" "$small" "$smallFolders"
outSmall=$("$bench" walk "$work/small")
outLarge=$("$bench" walk "$work/tree")
rssSmall=$(echo "$outSmall" | value "peak rss kb") rssLarge=$(echo "$outLarge" | value "peak rss kb")
bytesSmall=$(echo "$outSmall" | value "content bytes") bytesLarge=$(echo "$outLarge" | value "content bytes")
echo "  small tree: peak $rssSmall KiB for $bytesSmall content bytes; large tree: peak $rssLarge KiB for $bytesLarge content bytes"
echo "  peak growth $(ratio "$rssLarge" "$rssSmall") for content growth $(ratio "$bytesLarge" "$bytesSmall") (goal: well below the content's)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$GOALS_MISSED"
