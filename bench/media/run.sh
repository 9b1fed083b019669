#!/bin/sh
# Reading the tags and stream properties of many MP3 files (default 2,000:
# constant and variable bit rate, ID3v1 and ID3v2 tags, some with a picture),
# ours against TagLib's reader and against mediainfo over the same files,
# each printed as a ratio of the peer's time to ours (goal: > 1 for both).
# Usage: bench/media/run.sh [BUILD_DIR] [--small]
set -e
build=${1:-build}
count=2000
if [ "$2" = "--small" ] || [ "$1" = "--small" ]; then
    [ "$1" = "--small" ] && build=build
    count=200
fi
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A few encodings of a short signal, then many files from them, each with
# tags of its own.
ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=20' -f lavfi -i 'anoisesrc=duration=20:amplitude=0.2' \
    -filter_complex amix=inputs=2 -ac 2 -ar 44100 "$work/in.wav"
lame --quiet -b 128 "$work/in.wav" "$work/cbr.mp3"
lame --quiet -V 2 "$work/in.wav" "$work/vbr.mp3"
mkdir "$work/files"
/usr/bin/python3 - "$work" "$count" <<'PY'
import sys
from pathlib import Path
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, COMM, APIC
work, count = Path(sys.argv[1]), int(sys.argv[2])
bases = [(work / 'cbr.mp3').read_bytes(), (work / 'vbr.mp3').read_bytes()]
picture = bytes(range(256)) * 200  # 51 KB
for i in range(count):
    path = work / 'files' / ('track%05d.mp3' % i)
    path.write_bytes(bases[i % 2])
    tag = ID3()
    tag.add(TIT2(encoding=1 if i % 3 else 3, text='Title number %d \u2713' % i))
    tag.add(TPE1(encoding=0, text='Artist %d' % (i % 50)))
    tag.add(TALB(encoding=0, text='Album %d' % (i % 200)))
    tag.add(TRCK(encoding=0, text='%d/20' % (i % 20 + 1)))
    tag.add(TCON(encoding=0, text='(17)'))
    tag.add(COMM(encoding=0, lang='eng', desc='', text='comment %d' % i))
    if i % 10 == 0:
        tag.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=picture))
    tag.save(str(path), v2_version=3 if i % 2 else 4, v1=2 if i % 4 == 0 else 0)
PY
find "$work/files" -name '*.mp3' | sort > "$work/list"

now() { date +%s%N; }
# Warm the page cache, then take the best of three rounds of each.
cat "$work/files"/* > /dev/null
best() {
    b=0
    for round in 1 2 3; do
        t0=$(now); "$@" > /dev/null; t1=$(now)
        t=$((t1 - t0))
        if [ $b -eq 0 ] || [ $t -lt $b ]; then b=$t; fi
    done
    echo $b
}
ours=$(best sh -c "\"$bin/media_mp3_bench\" < \"$work/list\"")
"$bin/media_mp3_bench" < "$work/list"
echo "ours: $((ours / 1000000)) ms for $count files"
if [ -x "$bin/media_taglib_bench" ]; then
    taglib=$(best sh -c "\"$bin/media_taglib_bench\" < \"$work/list\"")
    "$bin/media_taglib_bench" < "$work/list"
    echo "TagLib: $((taglib / 1000000)) ms"
    awk -v a="$taglib" -v b="$ours" 'BEGIN { printf "ratio TagLib/ours time: %.2f (goal > 1)\n", a / b }'
fi
if command -v mediainfo > /dev/null; then
    peer=$(best mediainfo --Inform='General;%Title% %Performer% %Album% %Track/Position%\nAudio;%BitRate% %SamplingRate% %Channel(s)% %Duration%\n' "$work/files")
    echo "mediainfo: $((peer / 1000000)) ms"
    awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio mediainfo/ours time: %.2f (goal > 1)\n", a / b }'
fi
