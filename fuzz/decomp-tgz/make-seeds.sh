#!/bin/sh
# Rebuilds seeds/: gzip-compressed GNU and pax tars, a one-file ustar cut
# after its end-of-archive records, and a zip whose first member is a tar.
set -e
out=$(cd "$(dirname "$0")" && pwd)/seeds
work=$(mktemp -d)
cd "$work"
mkdir d && echo hello > d/a.txt && seq 1 200 > d/n.txt
tar --format=gnu -cf - d | gzip -9 > "$out/gnu.tgz"
tar --format=pax -cf - d | gzip -9 > "$out/pax.tgz"
tar --format=ustar -cf - d/a.txt | head -c 2048 > "$out/ustar.tar"
head -c 2048 "$out/ustar.tar" > inner.tar && zip -q "$out/member.zip" inner.tar
rm -rf "$work"
