#!/usr/bin/python3
"""Writes the seeds of the CD-Text harness (run from this folder): a READ TOC
format 5 answer with three packs, and one whose length claims more."""

packs = b""
for kind, track, text in [(0x80, 0, b"Example Disc"), (0x80, 1, b"First Song\0\0"), (0x8F, 0, b"\0" * 12)]:
    packs += bytes([kind, track, len(packs) // 18, 0]) + text + b"\0\0"
open("three-packs.bin", "wb").write(bytes([(len(packs) + 2) >> 8, (len(packs) + 2) & 0xFF, 0, 0]) + packs)
open("long-claim.bin", "wb").write(bytes([0xFF, 0xFF, 0, 0]) + packs[:18])
