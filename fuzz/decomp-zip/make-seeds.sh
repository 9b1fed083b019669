#!/bin/sh
# Rebuilds seeds/: small zips of folders with a comment, a stored member,
# LZMA and bzip2 members with a UTF-8 name, an archive of no entries, and
# one whose comments and name hold "&", "<", "]]>" and carriage returns.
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
# Texts the listing stores as CDATA split around "]]>" and carriage returns.
with zipfile.ZipFile(out + '/cdata-split.zip', 'w') as z:
    z.comment = b'Tom & Jerry\r\nsee <http://example.org>\r\nend'
    member = zipfile.ZipInfo('a]]>b & c\rd.txt', (2001, 1, 1, 0, 0, 0))
    member.comment = b'x & y\r\nz'
    z.writestr(member, b'hello')
PY
rm -rf "$work"
