#!/bin/sh
# Rebuilds the seeds: tiny JPEGs with EXIF blocks written by exiftool.
set -e
cd "$(dirname "$0")/seeds"
convert -size 8x8 xc:gray -quality 50 exif-intel.jpg
exiftool -q -overwrite_original -Make=Cam -Model=M1 -ExposureTime=1/250 -FNumber=2.8 \
  "-DateTimeOriginal=2020:01:02 03:04:05" "-UserComment=hello" "-ExposureProgram#=2" exif-intel.jpg
convert -size 8x8 xc:gray -quality 50 exif-motorola.jpg
exiftool -q -overwrite_original -ExifByteOrder=Big-endian -Make=Big -XPComment=windows \
  "-ModifyDate=2001:02:03 04:05:06" exif-motorola.jpg
printf 'UNICODE\000h\000i\000' > comment-unicode.bin
