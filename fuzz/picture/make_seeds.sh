#!/bin/sh
# Rebuilds the seeds: tiny JPEGs with EXIF blocks written by exiftool, and
# small pictures of each header whose stored depth is read.
set -e
cd "$(dirname "$0")/seeds"
convert -size 8x8 xc:gray -quality 50 exif-intel.jpg
exiftool -q -overwrite_original -Make=Cam -Model=M1 -ExposureTime=1/250 -FNumber=2.8 \
  "-DateTimeOriginal=2020:01:02 03:04:05" "-UserComment=hello" "-ExposureProgram#=2" exif-intel.jpg
convert -size 8x8 xc:gray -quality 50 exif-motorola.jpg
exiftool -q -overwrite_original -ExifByteOrder=Big-endian -Make=Big -XPComment=windows \
  "-ModifyDate=2001:02:03 04:05:06" exif-motorola.jpg
printf 'UNICODE\000h\000i\000' > comment-unicode.bin
# Headers whose stored depth is read, and EXIF inside PNG and TIFF.
convert -size 4x4 xc:gray -define png:bit-depth=4 -define png:color-type=3 -colors 16 exif.png
exiftool -q -overwrite_original -Make=Png exif.png
convert -size 4x4 xc:gray exif.tif
exiftool -q -overwrite_original -Make=Tiff exif.tif
convert -size 4x4 xc:red -define bmp:subtype=RGB565 rgb565.bmp
convert -size 4x4 xc:red -colors 8 eight.gif
convert -size 4x4 xc:red -depth 16 deep.ppm
convert -size 4x4 xc:red -colorspace CMYK cmyk.jpg
