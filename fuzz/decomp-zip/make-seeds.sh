#!/bin/sh
# Rebuilds seeds/: small zips of folders with a comment, a stored member,
# LZMA and bzip2 members with a UTF-8 name, and an archive of no entries.
set -e
out=$(cd "$(dirname "$0")" && pwd)/seeds
work=$(mktemp -d)
cd "$work"
mkdir d && echo hello > d/a.txt && seq 1 200 > d/n.txt
echo comment | zip -q -r -z "$out/folders.zip" d
zip -q -X -0 "$out/stored.zip" d/a.txt
/usr/bin/python3 - "$out" <<'PY'
import sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(out + '/methods.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('l.bin'), b'L' * 300, compress_type=zipfile.ZIP_LZMA)
    z.writestr(zipfile.ZipInfo('caf\u00e9/b.bin'), b'B' * 300, compress_type=zipfile.ZIP_BZIP2)
zipfile.ZipFile(out + '/empty.zip', 'w').close()
PY
rm -rf "$work"
