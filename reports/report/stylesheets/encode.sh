#!/bin/sh
# encode.sh TOOL SOURCE TARGET: the resource SOURCE encoded as our resources are stored.
set -e
"$1" codec encode stylesheet < "$2" > "$3.tmp"
mv "$3.tmp" "$3"
