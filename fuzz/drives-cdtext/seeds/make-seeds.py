#!/usr/bin/python3
"""Writes the seeds of the CD-Text harness (run from this folder): a READ TOC
format 5 answer with three packs, one whose length claims more, and an
MS-JIS block with double-byte strings and valid CRCs."""

import binascii

packs = b""
for kind, track, text in [(0x80, 0, b"Example Disc"), (0x80, 1, b"First Song\0\0"), (0x8F, 0, b"\0" * 12)]:
    packs += bytes([kind, track, len(packs) // 18, 0]) + text + b"\0\0"
open("three-packs.bin", "wb").write(bytes([(len(packs) + 2) >> 8, (len(packs) + 2) & 0xFF, 0, 0]) + packs)
open("long-claim.bin", "wb").write(bytes([0xFF, 0xFF, 0, 0]) + packs[:18])


def answer(body):
    return bytes([(len(body) + 2) >> 8, (len(body) + 2) & 0xFF, 0, 0]) + body


# "Album", "Song" in MS-JIS, each ended by two zeros, then the block's size
# information naming character code 80h.
data = "\u30a2\u30eb\u30d0\u30e0".encode("cp932") + b"\0\0" + "\u6b4c".encode("cp932") + b"\0\0"
data = data.ljust(24, b"\0")
jis = b""
for i, (kind, track, chunk) in enumerate([(0x80, 0, data[:12]), (0x80, 1, data[12:24]),
                                          (0x8F, 0, bytes([0x80, 1, 1]) + b"\0" * 9)]):
    # Pack 1 opens with the end of "\u6b4c": one character of it came before.
    body = bytes([kind, track, i, (0x80 if kind == 0x80 else 0) | (1 if i == 1 else 0)]) + chunk
    crc = binascii.crc_hqx(body, 0) ^ 0xFFFF
    jis += body + bytes([crc >> 8, crc & 0xFF])
open("msjis-crc.bin", "wb").write(answer(jis))
