#!/bin/sh
# Rebuilds seeds/: raw DEFLATE streams made by zlib with dynamic, fixed and
# stored blocks.
set -e
out=$(cd "$(dirname "$0")" && pwd)/seeds
/usr/bin/python3 - "$out" <<'PY'
import sys, zlib
out = sys.argv[1]
text = ''.join('%d\n' % i for i in range(1, 201)).encode() * 3
for name, data, level, strategy in [('text', text, 9, zlib.Z_DEFAULT_STRATEGY),
                                     ('fixed', b'abcabcabc' * 50, 9, zlib.Z_FIXED),
                                     ('stored', b'stored bytes' * 20, 0, zlib.Z_DEFAULT_STRATEGY)]:
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    open(out + '/' + name + '.deflate', 'wb').write(c.compress(data) + c.flush())
PY
