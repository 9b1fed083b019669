#!/bin/bash
# Rebuilds the seeds of the pattern harness: pattern, zero byte, text.
cd "$(dirname "$0")"
printf '<{.*?}>.*?</\\0>\0<head>Contents</head>' > backref.bin
printf 'pointer=\\|{.*}\\|stream\0x pointer=|12|stream=|img|' > groups.bin
printf '*.mp3;a?c*.txt;[ab]*.jpg\0ABC.txt' > masks.bin
printf '^{\\d+}-{\\w}!\\q(a|b)*?[^x-z]\\h\\z\\n$\0123-abc"q"ab\r\n' > syntax.bin
