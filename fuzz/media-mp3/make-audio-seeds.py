"""Hand-made seeds of the audio reader harnesses: byte layouts that the
encoders do not write (ID3v2.2, unsynchronisation, Lyrics3, ASF objects) and
broken sizes. Usage: make-media-audio-seeds.py FUZZ_FOLDER"""
import struct
import sys
import uuid
from pathlib import Path

out = Path(sys.argv[1])
frame = bytes.fromhex('fffb9044') + bytes(413)  # MPEG-1 Layer III 128 kbps, 417 bytes
audio = frame * 6


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(major, frames, flags=0):
    return b'ID3' + bytes([major, 0, flags]) + syncsafe(len(frames)) + frames


def v23(fid, data, flags=0):
    return fid + struct.pack('>I', len(data)) + bytes([0, flags]) + data


def v22(fid, data):
    return fid + struct.pack('>I', len(data))[1:] + data


def id3v1(title, track=5, genre=17):
    return b'TAG' + title.ljust(30, b'\0') + b'Artist'.ljust(30, b'\0') + bytes(30) + b'1999' + \
        bytes(28) + b'\0' + bytes([track, genre])


def lyrics3v2(fields):
    block = b'LYRICSBEGIN' + fields
    return block + b'%06d' % len(block) + b'LYRICS200'


def field(fid, data):
    return fid + b'%05d' % len(data) + data


mp3 = out / 'media-mp3' / 'seeds'
(mp3 / 'id3v22.mp3').write_bytes(
    id3v2(2, v22(b'TT2', b'\0Old title') + v22(b'TCO', b'\0(18)Techno') + v22(b'COM', b'\0eng\0comment')) + audio)
(mp3 / 'unsync-extended.mp3').write_bytes(
    # the frame holds 00 FF 00 78 (4 bytes), stored unsynchronised as 00 FF 00 00 78
    id3v2(3, struct.pack('>I', 6) + bytes(6) + b'TIT2' + struct.pack('>I', 4) + b'\0\0' + b'\0\xff\x00\x00x', 0xC0) +
    audio)
(mp3 / 'lyrics3.mp3').write_bytes(
    audio + lyrics3v2(field(b'IND', b'11') + field(b'LYR', b'la la\r\nla') + field(b'INF', b'x')) + id3v1(b'T'))
(mp3 / 'lyrics3v1.mp3').write_bytes(audio + b'LYRICSBEGINwords\r\nLYRICSEND' + id3v1(b'T'))
(mp3 / 'broken-sizes.mp3').write_bytes(
    id3v2(3, v23(b'TIT2', b'\0ok') + b'TALB' + b'\x7f\xff\xff\xff' + bytes(2) + b'x') + audio +
    b'LYRICSBEGIN' + b'LYR99999abc' + b'999999LYRICS200' + id3v1(b'T'))
(mp3 / 'xing-zero.mp3').write_bytes(
    frame[:36] + b'Xing' + struct.pack('>II', 1, 0) + frame[48:] + audio)

wma = out / 'media-wma' / 'seeds'


def guid(text):
    return uuid.UUID(text).bytes_le


def obj(g, payload):
    return guid(g) + struct.pack('<Q', 24 + len(payload)) + payload


def utf16(text):
    return text.encode('utf-16-le') + b'\0\0'


file_props = obj('8CABDCA1-A947-11CF-8EE4-00C00C205365',
                 bytes(16) + struct.pack('<QQQQQQIIII', 0, 0, 0, 50000000, 0, 3000, 0, 0, 0, 128000))
wave = struct.pack('<HHIIHHH', 0x161, 2, 44100, 16000, 0, 16, 0)
stream_props = obj('B7DC0791-A9B7-11CF-8EE6-00C00C205365',
                   guid('F8699E40-5B4D-11CF-A8FD-00805F5C442B') + bytes(16) + struct.pack('<QIIHI', 0, len(wave), 0, 0, 0) + wave)
strings = [utf16('Title'), utf16('Author'), utf16('(c)'), utf16('Description'), b'']
content = obj('75B22633-668E-11CF-A6D9-00AA0062CE6C',
              b''.join(struct.pack('<H', len(s)) for s in strings) + b''.join(strings))


def descriptor(name, kind, value):
    n = utf16(name)
    return struct.pack('<H', len(n)) + n + struct.pack('<HH', kind, len(value)) + value


extended = obj('D2D0A440-E307-11D2-97F0-00A0C95EA850',
               struct.pack('<H', 4) + descriptor('WM/AlbumTitle', 0, utf16('Album')) +
               descriptor('WM/TrackNumber', 3, struct.pack('<I', 5)) + descriptor('WM/Duration', 4, bytes(8)) +
               descriptor('WM/Year', 0, utf16('2001')))
codecs = obj('86D15240-311D-11D0-A3A4-00A0C90348F6',
             bytes(16) + struct.pack('<I', 1) + struct.pack('<HH', 2, 4) + utf16('WMA') + struct.pack('<H', 0) +
             struct.pack('<H', 2) + b'\x61\x01')


def asf(objects):
    inner = b''.join(objects)
    return guid('75B22630-668E-11CF-A6D9-00AA0062CE6C') + struct.pack('<QIH', 30 + len(inner), len(objects), 0x201) + \
        inner + bytes(512)


(wma / 'crafted.wma').write_bytes(asf([file_props, stream_props, content, extended, codecs]))
broken = asf([file_props, stream_props, guid('86D15240-311D-11D0-A3A4-00A0C90348F6') + struct.pack('<Q', 2**64 - 1)])
(wma / 'broken-sizes.wma').write_bytes(broken[:16] + struct.pack('<QI', 2**64 - 1, 2**32 - 1) + broken[28:])
