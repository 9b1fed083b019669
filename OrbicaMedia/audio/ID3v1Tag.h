// The ID3v1 / ID3v1.1 tag in the last 128 bytes of an MP3 file.
//
//   offset  size  field
//   0       3     "TAG"
//   3       30    title
//   33      30    artist
//   63      30    album
//   93      4     year
//   97      30    comment (ID3v1.0)
//   97      28    comment (ID3v1.1)
//   125     1     zero in ID3v1.1
//   126     1     track number in ID3v1.1 (non-zero)
//   127     1     genre index
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbica::media {

class ID3v1Tag {
public:
    static constexpr size_t TAG_BYTES = 128;

    // Reads the tag from bytes[0..TAG_BYTES); false when it does not begin
    // with "TAG".
    bool parse(const uint8_t* bytes, size_t size);

    // Fixed-width 8-bit field without its trailing blanks and zeros, ending
    // at its first zero byte.
    static std::string CopyTagField(const uint8_t* field, size_t width);

    // Texts in the file's 8-bit code page.
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    int track = 0;          // 1 to 255 in ID3v1.1, else 0
    int genreIndex = 255;   // byte 127
    int minorVersion = 0;   // 0 ID3v1.0, 1 ID3v1.1
};

} // namespace orbica::media
