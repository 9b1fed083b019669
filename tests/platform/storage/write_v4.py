#!/usr/bin/python3
"""Writes a small version 4 compound file (4096-byte sectors) by hand, for
the reader's tests: streams "Small" (100 bytes) and "Tiny" (10 bytes) in
the mini stream, "Big" (10000 bytes) in sectors.

Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4-6 "Big"."""
import struct
import sys

SECTOR = 4096
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def pattern(size, seed):
    return bytes((i * 31 + seed * 7) & 0xFF for i in range(size))


def entry(name, kind, color, left, right, child, start, size):
    encoded = name.encode("utf-16-le") + b"\0\0"
    return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, color, left, right, child)
            + b"\0" * 16 + struct.pack("<IQQIQ", 0, 0, 0, start, size))


def main():
    small, tiny, big = pattern(100, 1), pattern(10, 2), pattern(10000, 3)
    header = struct.pack("<8s16sHHHHH6sIIIIIIIII", bytes.fromhex("D0CF11E0A1B11AE1"), b"\0" * 16, 0x3E, 4,
                         0xFFFE, 12, 6, b"\0" * 6, 1, 1, 1, 0, 4096, 2, 1, END, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
    header = header.ljust(SECTOR, b"\0")
    fat = [FATSECT, END, END, END, 5, 6, END] + [FREE] * (SECTOR // 4 - 7)
    minifat = [1, END, END] + [FREE] * (SECTOR // 4 - 3)
    directory = (entry("Root Entry", 5, 1, NOSTREAM, NOSTREAM, 3, 3, 192)
                 + entry("Small", 2, 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, len(small))
                 + entry("Big", 2, 0, NOSTREAM, NOSTREAM, NOSTREAM, 4, len(big))
                 + entry("Tiny", 2, 1, 2, 1, NOSTREAM, 2, len(tiny)))
    directory = directory.ljust(SECTOR, b"\0")
    # Unused entries need NOSTREAM links.
    unused = bytearray(128)
    unused[68:80] = struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM)
    directory = directory[:4 * 128] + bytes(unused) * (SECTOR // 128 - 4)
    ministream = (small.ljust(128, b"\0") + tiny).ljust(SECTOR, b"\0")
    with open(sys.argv[1], "wb") as out:
        out.write(header)
        out.write(struct.pack("<%dI" % len(fat), *fat))
        out.write(directory)
        out.write(struct.pack("<%dI" % len(minifat), *minifat))
        out.write(ministream)
        out.write(big.ljust(3 * SECTOR, b"\0"))


main()
