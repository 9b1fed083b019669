#!/usr/bin/python3
"""Writes the disc models of the drive tests (run from this folder).

Each model is a JSON file read by the fake drive; the tests name what each
should read as (kind, lengths, disc id, codes, CD-Text)."""
import json

INQUIRY = {"vendor": "VENDOR", "product": "CD-RW UNIT 52X", "revision": "1.0"}


def msf(frames):
    return [frames // 4500, frames // 75 % 60, frames % 75]


def toc(tracks):
    """tracks: (control, start frame) per track, numbered from 1."""
    return [[i + 1, control] + msf(start) for i, (control, start) in enumerate(tracks)]


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = (crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc ^ 0xFFFF


def pack(kind, track, sequence, text):
    body = bytes([kind, track, sequence, 0]) + text.encode("latin-1").ljust(12, b"\0")[:12]
    crc = crc16(body)
    return body + bytes([crc >> 8, crc & 0xFF])


def hexbytes(data):
    return " ".join("%02x" % b for b in data)


def write(name, model):
    with open(name, "w") as out:
        json.dump(dict({"inquiry": INQUIRY}, **model), out, indent=1)
        out.write("\n")


AUDIO = 0
DATA = 4
MIN = 4500

# The disc-id example: one audio track at 00:02:00, lead-out at 45:30:20.
cdtext = pack(0x80, 0, 0, "Example Disc") + pack(0x80, 1, 1, "First Song") + pack(0x81, 0, 2, "Performer")
write("audio-one-track.json", {
    "toc": toc([(AUDIO, 150)]), "leadout": [45, 30, 20],
    "mcn": {"value": "4006381333931", "valid": True},
    "cdtext": hexbytes(cdtext)})

# Four audio tracks, ISRCs only from track 3 on.
four = [(AUDIO, 150 + i * 4 * MIN) for i in range(4)]
write("audio-isrc-from-3.json", {
    "toc": toc(four), "leadout": msf(150 + 16 * MIN),
    "isrc": [None, None, {"value": "GBAYE0601498", "valid": True}, {"value": "GBAYE0601499", "valid": True}]})

# Four audio tracks without ISRCs; the MCN's valid bit is clear.
write("audio-no-isrc.json", {
    "toc": toc(four), "leadout": msf(150 + 16 * MIN),
    "mcn": {"value": "4006381333931", "valid": False}, "cdtext": ""})

# One data track with a volume label.
write("data.json", {"toc": toc([(DATA, 150)]), "leadout": [60, 0, 0], "label": "BACKUP 2004"})

# A data disc without a label whose sector 16 reads.
write("data-no-label.json", {"toc": toc([(DATA, 150)]), "leadout": [10, 0, 0]})

# CD-Extra: tracks 1 to 12 audio, track 13 data after the session gap.
extra = [(AUDIO, 150 + i * 4 * MIN) for i in range(12)] + [(DATA, 50 * MIN + 32 * 75)]
write("cd-extra.json", {"toc": toc(extra), "leadout": [60, 0, 0]})

# Data first, audio after it.
write("data-then-audio.json", {
    "toc": toc([(DATA, 150), (AUDIO, 20 * MIN), (AUDIO, 25 * MIN)]), "leadout": [30, 0, 0]})

# A CD-ROM XA disc (disc type 20h).
write("cd-xa.json", {"disc_type": 32, "toc": toc([(DATA, 150)]), "leadout": [40, 0, 0]})

# DVDs by book type; the data area runs from 30000h to 26054Fh.
for name, book in [("dvd-rom", 0), ("dvd-r", 2), ("dvd-plus-r", 10), ("dvd-plus-rw", 9), ("dvd-book5", 5)]:
    write(name + ".json", {"type": "dvd", "capacity": 0x230550,
                           "pfi": {"book_type": book, "start": 0x30000, "end": 0x26054F}})

# A dual-layer opposite-track DVD: the end sector lies in layer 1's
# complemented numbering (0xFCFFFF), so end - start gives about 33 GB.
otp = {"book_type": 0, "layers": 2, "track_path": "opposite", "start": 0x30000, "end": 0xFCFFFF, "end_layer0": 0x200000}
write("dvd-dual-layer.json", {"type": "dvd", "capacity": 0x3A0002, "pfi": otp})
write("dvd-dual-layer-no-capacity.json", {"type": "dvd", "pfi": otp})

# A table of contents whose first track comes after its last.
write("malformed-toc.json", {"toc_raw": "00 12 05 02 00 14 05 00 00 00 02 00 00 14 aa 00 00 0a 00 00"})

# A table of contents that promises 3 tracks but holds 1.
write("short-toc.json", {"toc_raw": "00 12 01 03 00 10 01 00 00 00 02 00 00 10 aa 00 00 05 00 00"})

# Addresses running backwards: track 2 starts before track 1.
write("descending.json", {"toc": [[1, AUDIO, 10, 0, 0], [2, AUDIO, 5, 0, 0]], "leadout": [20, 0, 0]})

# No disc in the drive.
write("empty.json", {"tray": "empty"})
