// The lister of archive type 3: a tar inside a gzip file, a plain tar file,
// or a tar stored deflated as the first member of a zip file. Compressed
// data is decoded in memory (CDeflateDecoder) and walked as it comes
// (CTarWalker); nothing is written anywhere.
//
// gzip header (RFC 1952):
//   offset size meaning
//   0      2    0x1F 0x8B
//   2      1    method, must be 8 (deflate)
//   3      1    flags: 0x02 header CRC, 0x04 extra field, 0x08 name,
//               0x10 comment, 0x20 encrypted (refused)
//   4      6    time, extra flags, operating system (not used)
//   then, when flagged: extra field (2-byte length, data), name and comment
//   (each ending at a zero byte or a line feed), header CRC (2 bytes), and the
//   compressed data.
//
// zip local header (little-endian):
//   offset size meaning
//   0      4    0x04034B50
//   6      2    flags: bit 0 encrypted (refused)
//   8      2    method: 8 is decoded, others refused
//   26     2    name length
//   28     2    extra field length
//   30     ...  name, extra field, then the member's data
#pragma once

#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/deflate/CDeflateDecoder.h"
#include "platform/core/RegularFile.h"

#include <cstdint>
#include <string>
#include <vector>

class ListingDocument;

class CTgzReader {
public:
    static constexpr size_t MAX_COMMENT_BYTES = 65536;     // longer gzip comments are cut here
    static constexpr size_t MAX_HEADER_TEXT_BYTES = 1 << 20; // a longer name or comment is refused
    static constexpr size_t HEADER_BLOCK_SIZE = 4096;

    CTgzReader(ListingDocument& document, ListContext& context);

    // The whole listing of path.
    bool List(const std::string& path);

    // 1 not gzip; 0 gzip, positioned at the compressed data; -1 refused.
    int ReadGzipHeader(std::string& comment);
    // 1 not a zip local header; 0 a deflated member follows (positioned at
    // its data); -1 refused (a message goes to the output hook).
    int ProbeZipHeader();
    // 0 the file begins with a valid tar record; 1 otherwise.
    int ProbeTarHeader();

private:
    bool ReadByte(uint8_t& value);
    bool DecodeAndWalk();
    bool WalkPlainTar();
    bool ListSingleMember();

    ListingDocument& m_document;
    ListContext& m_context;
    orbica::RegularFile m_file;
    uint64_t m_position = 0; // next byte of the file the header readers take
    std::vector<uint8_t> m_headerBlock; // read-ahead of the gzip header's texts
    uint64_t m_headerBlockStart = 0;    // file offset of m_headerBlock[0]
    std::string m_path;                 // the file listed
    bool m_isGzip = false;              // the file is gzip (not a deflated zip member)
    std::string m_gzipName;             // the gzip header's stored name, UTF-8
    uint32_t m_gzipTime = 0;            // its modification time, Unix seconds (0: none)
};
