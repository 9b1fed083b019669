// What a picture file's own header says of it, read before decoding: the
// bits per pixel as stored (a 16-bit BMP, a CMYK JPEG, a 4-bit palette PNG
// decode to wider pixels), and where its EXIF block is.
#pragma once

#include <string>
#include <string_view>

namespace orbica::enrol {

// The stored bits per pixel of a GIF, BMP, PNG, JPEG or PNM (PBM, PGM, PPM)
// header in head (the file's first bytes); 0 when head is none of these or
// too short to tell.
int StoredBitsPerPixel(std::string_view head);

// The bytes libexif is given for a file starting with head: a PNG's eXIf
// chunk and a TIFF file (whose whole structure is the EXIF one) behind the
// "Exif\0\0" header; anything else (a JPEG's start) as it is.
std::string ExifBlockOf(std::string_view head);

} // namespace orbica::enrol
