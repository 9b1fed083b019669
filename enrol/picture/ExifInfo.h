// The few EXIF properties the catalogue keeps of a picture, read from the
// picture's bytes with libexif.
//
//   field             tag      type       text
//   exposureTime      829Ah    RATIONAL   "%u/%u" (equal parts as "1/1")
//   fNumber           829Dh    RATIONAL   "%.1f" of the quotient
//   dateTaken         9003h or 0132h ASCII "%4s-%2s-%2sT%2s:%2s:%2s"
//   comment           9286h or 9C9Ch       see ReadExifComment
//   make, model       010Fh, 0110h ASCII
//   exposureProgram   8822h    SHORT      low byte; 0 when absent
//
// A missing property, or one of another type, leaves its field as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::enrol {

struct ExifInfo {
    std::string exposureTime;
    std::string fNumber;
    std::string dateTaken;
    std::string comment;
    std::string make;
    std::string model;
    int exposureProgram = 0;
    bool operator==(const ExifInfo&) const = default;
};

// EXIF data is looked for in at most this many leading bytes of a file
// (an APP1 segment holds at most 64 KiB).
inline constexpr uint64_t MAX_EXIF_SCAN_BYTES = 256 * 1024;

// Fills info from bytes (a JPEG file's start, or an "Exif\0\0" block).
// False when the bytes hold no EXIF data; nothing throws.
bool ReadExifInfo(std::string_view bytes, ExifInfo* info);

// The date text from an EXIF date ("YYYY:MM:DD HH:MM:SS") of size bytes as
// stored: each part is cut at its fixed place; a part whose end lies beyond
// size takes its default (year "1971", month and day "1", the rest "0").
std::string FormatExifDate(std::string_view text, size_t size);

// The user comment: bytes is the value, format its EXIF type, littleEndian
// the order of the EXIF block. Type 7 with "UNICODE\0" gives UTF-16 from
// byte 8; other type 7 text from byte 8 with controls as "."; ASCII with
// controls as "."; types 1, 3, 4, 5, 9, 10 as UTF-16; others nothing.
bool ReadExifComment(std::string_view bytes, int format, bool littleEndian, std::string* out);

} // namespace orbica::enrol
