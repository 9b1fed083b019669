#!/bin/sh
# Rebuilds the seeds of the search harness. First byte: bit 0 listings,
# bit 1 case-sensitive, bit 2 date filter, bit 3 size filter; then the
# pattern, a newline and the stream.
set -eu
cd "$(dirname "$0")"
printf '\014*o\n<?xml version="1.0" encoding="UTF-8"?><a1 xmlns="urn:CDs" i="-1"><e2>music\\rock</e2><a><c>docs</c><d>5E0A3C00</d><b><c>song.mp3</c><e>-1073741824</e><d>5E0A3C00</d><t>Album</t></b><a><d>1</d><b><c>orphan.txt</c><e>1</e></b></a></a><b><c>&amp;&#111;<![CDATA[x]]></c></b></a1>' > content.seed
record() { printf '%s' "$1" | wc -c | awk '{ n = $1; printf "%c%c%c%c", n % 256, int(n / 256) % 256, 0, 0 }'; printf '%s' "$1"; }
{
  printf '\005*read\n'
  record '<a><c>comment</c><d><f>inner</f><g>5E0A3C00</g><e><f>readme.txt</f><h>20</h><g>5E0A3C00</g></e></d><b>docs\a.zip</b></a>'
  record '<a><e><f>readme.md</f><h>30'
} > listings.seed
