#!/bin/sh
# Rebuilds the seeds of the media-mp3, media-ogg and media-wma harnesses:
# small files made with lame, id3v2, oggenc and ffmpeg, plus hand-made byte
# fixtures for ID3v2.2, Lyrics3, ASF headers and broken sizes (written by
# make-audio-seeds.py). Run from anywhere; needs ffmpeg, lame, id3v2,
# oggenc and /usr/bin/python3 with mutagen.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=0.4' -ac 1 -ar 8000 "$work/short.wav"
lame --quiet -b 8 "$work/short.wav" "$here/media-mp3/seeds/cbr-info.mp3"
lame --quiet -V 9 "$work/short.wav" "$here/media-mp3/seeds/vbr-xing.mp3"
lame --quiet -b 8 -t "$work/short.wav" "$work/plain.mp3"
cp "$work/plain.mp3" "$here/media-mp3/seeds/id3v1-id3v23.mp3"
id3v2 -t Title -a Artist -A Album -c Comment -g 17 -y 2001 -T 3/9 "$here/media-mp3/seeds/id3v1-id3v23.mp3"
cp "$work/plain.mp3" "$here/media-mp3/seeds/id3v24-utf.mp3"
/usr/bin/python3 - "$here/media-mp3/seeds/id3v24-utf.mp3" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, COMM, USLT, TCON, TLEN, TDRC
t = ID3()
t.add(TIT2(encoding=3, text='utf-8 \u2713'))
t.add(TPE1(encoding=1, text='utf-16 \u00e9'))
t.add(COMM(encoding=1, lang='eng', desc='d', text='comment'))
t.add(USLT(encoding=2, lang='eng', desc='', text='lyrics'))
t.add(TCON(encoding=0, text=['(17)', 'Pop']))
t.add(TLEN(encoding=0, text='400'))
t.add(TDRC(encoding=0, text='2004-01-02'))
t.save(sys.argv[1], v2_version=4)
PY

oggenc -Q -q -1 -t Title -a Artist -d 2003-12-18 -c LYRICS=words -o "$here/media-ogg/seeds/short.ogg" "$work/short.wav"

ffmpeg -loglevel error -y -i "$work/short.wav" -c:a wmav2 -b:a 32k -metadata title=Title -metadata artist=Artist \
  -metadata WM/TrackNumber=4 "$work/short.wma"
head -c 4096 "$work/short.wma" > "$here/media-wma/seeds/ffmpeg-head.wma"

/usr/bin/python3 "$here/media-mp3/make-audio-seeds.py" "$here"
