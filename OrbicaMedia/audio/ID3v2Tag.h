// The ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of an MP3 file.
//
// Tag header (10 bytes):
//   offset  size  field
//   0       3     "ID3"
//   3       1     major version (2, 3 or 4 are read)
//   4       1     revision (255 refuses the tag)
//   5       1     flags: 0x80 unsynchronisation, 0x40 extended header
//                 (2.3/2.4; compression in 2.2), 0x10 footer (2.4)
//   6       4     tag size without header and footer, sync-safe
//
// Frame header: 2.2: id (3), size (3, big-endian). 2.3/2.4: id (4), size
// (4, big-endian in 2.3, sync-safe in 2.4), status flags (1), format flags
// (1). Format flags of 2.3: 0x80 compressed (4-byte size prepended), 0x40
// encrypted (method byte), 0x20 grouping (group byte); of 2.4: 0x40 grouping
// (group byte), 0x08 compressed, 0x04 encrypted (method byte), 0x02
// unsynchronised, 0x01 data length indicator (4 bytes).
//
// Text encodings (first data byte): 0 ISO-8859-1 (read in the library's
// code page), 1 UTF-16 with byte-order mark, 2 UTF-16 big-endian, 3 UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orbica::media {

class ID3v2Tag {
public:
    static constexpr size_t HEADER_BYTES = 10;

    // Decodes the tag header; false when bytes[0..10) is not one. A header
    // with a major version other than 2 to 4 is still a header (its length
    // counts), but parseFrames reads nothing from it.
    bool parseHeader(const uint8_t* bytes, size_t size);

    int majorVersion() const { return m_major; }
    bool isSupportedVersion() const { return m_major >= 2 && m_major <= 4; }
    // Header, frames, padding and footer.
    uint64_t tagLength() const { return m_tagLength; }

    // Walks the frames of the whole tag (bytes[0..size), header included,
    // size at most tagLength()); applies the frames it knows.
    void parseFrames(const uint8_t* bytes, size_t size);

    // The values of the frames found (UTF-8); empty optionals when the tag
    // has no such frame. A later frame replaces an earlier one.
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> genre;    // decoded through the genre list
    std::optional<std::string> comment;
    std::optional<std::string> lyrics;
    std::optional<std::string> fileType; // text of the file-type frame
    std::optional<int32_t> track;
    std::optional<int64_t> lengthMilliseconds;

private:
    void ApplyFrame(std::string_view id, std::string_view data);

    int m_major = 0;          // major version of the tag header
    uint8_t m_flags = 0;      // tag header flags
    uint64_t m_tagLength = 0; // bytes of the whole tag
};

} // namespace orbica::media
