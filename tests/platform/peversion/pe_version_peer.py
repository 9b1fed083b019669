#!/usr/bin/python3
"""Prints the version resource of a PE file as python3-pefile reads it:
   fixed: A.B.C.D
   translation: LLLL/CCCC          (one line each, in table order)
   string: LLLLCCCC/Key=Value      (one line each, UTF-8, escapes for controls)
Used by the tests as an independent reading of the same file."""
import sys
import pefile

pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
if not hasattr(pe, "VS_FIXEDFILEINFO"):
    print("none")
    sys.exit(0)
fixed = pe.VS_FIXEDFILEINFO[0]
print("fixed: %d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                              fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF))
for info in pe.FileInfo[0]:
    if info.Key == b"VarFileInfo":
        for var in info.Var:
            raw = var.entry.get(b"Translation")  # pefile keeps the last pair only
            if raw:
                words = raw.split()
                for i in range(0, len(words), 2):
                    print("translation: %04X/%04X" % (int(words[i], 16), int(words[i + 1], 16)))
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in table.entries.items():
                text = value.decode("utf-8", "replace")
                text = "".join(c if ord(c) >= 0x20 else "\\x%02x" % ord(c) for c in text)
                print("string: %s/%s=%s" % (table.LangID.decode().upper(), key.decode(), text))
