#!/usr/bin/python3
"""Prints the SummaryInformation of a compound document as python3-olefile
reads it, one "name: value" line per property present (texts decoded with
the set's code page, times as seconds since 1970 UTC, the editing time as
seconds)."""
import calendar
import sys
import olefile

ole = olefile.OleFileIO(sys.argv[1])
if not ole.exists("\x05SummaryInformation"):
    print("none")
    sys.exit(0)
props = ole.getproperties("\x05SummaryInformation", convert_time=True, no_conversion=[10])
codepage = props.get(1, 1252)
if codepage < 0:
    codepage += 65536
encoding = {1200: "utf-16-le", 65001: "utf-8"}.get(codepage, "cp%d" % codepage)
names = {2: "title", 3: "subject", 4: "author", 5: "keywords", 6: "comments", 7: "template",
         8: "lastauthor", 9: "revision", 12: "created", 13: "lastsaved", 14: "pages", 18: "appname"}
if 10 in props:
    print("edittime: %d" % props[10])  # olefile gives seconds when not converted
for pid, name in sorted(names.items()):
    if pid not in props:
        continue
    value = props[pid]
    if isinstance(value, bytes):
        value = value.rstrip(b"\0").decode(encoding, "replace")
    elif hasattr(value, "timetuple"):
        value = calendar.timegm(value.timetuple())
    print("%s: %s" % (name, value))
