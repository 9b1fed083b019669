#!/usr/bin/python3
"""Writes the seeds of the table-of-contents harness (run from this folder)."""


def toc(tracks, leadout):
    entries = tracks + [(0x10, 0xAA, leadout)]
    body = bytes([len(entries) * 8 + 2 >> 8, len(entries) * 8 + 2 & 0xFF, tracks[0][1], tracks[-1][1]])
    for control, number, frames in entries:
        body += bytes([0, control, number, 0, 0, frames // 4500, frames // 75 % 60, frames % 75])
    return body


open("one-audio.bin", "wb").write(toc([(0x10, 1, 150)], 204770))
open("cd-extra.bin", "wb").write(toc([(0x10, i + 1, 150 + i * 18000) for i in range(12)] + [(0x14, 13, 227400)], 270000))
open("data-then-audio.bin", "wb").write(toc([(0x14, 1, 150), (0x10, 2, 90000)], 135000))
