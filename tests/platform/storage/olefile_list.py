#!/usr/bin/python3
"""Lists a compound file as olefile sees it, strictly: one line per element,
"stream<TAB>path<TAB>size<TAB>crc32" or "storage<TAB>path", paths joined
by "/". Exits 1 (with the reason on standard error) when olefile finds a
defect in the file's structure. With a second argument N, a stream larger
than N bytes is not read: its crc32 is given as "-" (large sparse files)."""
import sys
import zlib

import olefile


def main():
    path = sys.argv[1]
    crc_limit = int(sys.argv[2]) if len(sys.argv) > 2 else None
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        out = sys.stdout.buffer
        for entry in ole.listdir(streams=True, storages=True):
            name = "/".join(entry)
            kind = ole.get_type(entry)
            if kind == olefile.STGTY_STORAGE:
                out.write(b"storage\t" + name.encode("utf-8") + b"\n")
            elif crc_limit is not None and ole.get_size(entry) > crc_limit:
                # olefile reads a whole stream into memory when it opens it
                line = "stream\t%s\t%d\t-\n" % (name, ole.get_size(entry))
                out.write(line.encode("utf-8"))
            else:
                data = ole.openstream(entry).read()
                line = "stream\t%s\t%d\t%08x\n" % (name, len(data), zlib.crc32(data) & 0xFFFFFFFF)
                out.write(line.encode("utf-8"))
    except Exception as error:  # olefile reports defects as exceptions
        sys.stderr.write("olefile: %s\n" % error)
        sys.exit(1)


main()
