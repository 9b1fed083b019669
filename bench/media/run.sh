#!/bin/sh
# Reading the tags and stream properties of many MP3 files (default 2,000:
# constant and variable bit rate, ID3v1 and ID3v2 tags, some with a picture),
# ours against TagLib's reader and against mediainfo printing the same tags
# and audio properties (bit rate, sampling rate, channels, duration) over
# the same files. Whole processes, alternating; min, median and max of each,
# and a goal line per peer: ours no slower (ratio ours/peer <= 1).
# Usage: bench/media/run.sh [BUILD_DIR] [--small]      RUNS=5 by default
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/alternate.sh"
build=${1:-${ORBICA_BUILD_DIR:-build}}
count=2000
if [ "${2:-}" = "--small" ] || [ "${1:-}" = "--small" ]; then
    [ "$1" = "--small" ] && build=${ORBICA_BUILD_DIR:-build}
    count=200
fi
runs=${RUNS:-5}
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
cat "$work/files"/* > /dev/null # all runs read from the page cache

"$bin/media_mp3_bench" < "$work/list"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors; $count files"
alternate "$runs" "ours" "'$bin/media_mp3_bench' < '$work/list'" "TagLib" "'$bin/media_taglib_bench' < '$work/list'"
goal "MP3 tags and properties vs TagLib" "$RATIO" 1
if command -v mediainfo > /dev/null; then
    # One section per line of the template; --Inform given inline takes only
    # the first section, which left the audio properties out.
    printf '%s\n' 'General;%Title%|%Performer%|%Album%|%Track/Position%\n' \
        'Audio;%BitRate%|%SamplingRate%|%Channel(s)%|%Duration%\n' > "$work/inform.txt"
    properties=$(mediainfo --Inform="file://$work/inform.txt" "$work/files" | grep -c '^[0-9][0-9]*|44100|2|[0-9]' || true)
    if [ "$properties" -ne "$count" ]; then
        echo "mediainfo printed the audio properties of $properties of the $count files" >&2
        exit 1
    fi
    alternate "$runs" "ours" "'$bin/media_mp3_bench' < '$work/list'" \
        "mediainfo" "mediainfo --Inform='file://$work/inform.txt' '$work/files'"
    goal "MP3 tags and properties vs mediainfo" "$RATIO" 1
fi
