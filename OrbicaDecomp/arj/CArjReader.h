// The state of one ARJ listing: finds the main header (also behind the
// program of a self-extracting archive) and reads one header at a time,
// with its CRC checked.
//
// Every header starts with the id 0x60 0xEA and a 16-bit basic header size;
// the basic header of that size follows, then its CRC-32, then extended
// headers (each a 16-bit size, that many bytes and a CRC-32; size 0 ends
// them). Multi-byte numbers are little-endian. Offsets in the basic header:
//
//   offset size field
//   0      1    first header size: offset of the name
//   1      1    archiver version
//   2      1    version needed to extract
//   3      1    host OS (0 MS-DOS, 2 Unix, ...): from any host but MS-DOS,
//                an 8-bit name or comment that is not UTF-8 loses bit 7 of
//                every byte
//   4      1    ARJ flags
//   5      1    method
//   6      1    file type: 0 binary, 1 text, 2 main header, 3 folder, 4 label
//   7      1    reserved
//   8      4    MS-DOS date (high 16 bits) and time (low 16 bits); from
//                host 2 (Unix) a Unix time
//   12     4    compressed size: bytes of data after the headers
//   16     4    original size
//   20     4    CRC-32 of the file
//   first header size  name, zero-terminated
//   after the name     comment, zero-terminated
//
// Texts are taken from within the basic header only.
//
// Invariants:
//  1. m_position is where the next read starts (the stream position of a
//     C file); it only moves forward, except LocateHeader's return to the
//     header it found.
//  2. m_header holds at most MAX_BASIC_HEADER_SIZE bytes.
#pragma once

#include "OrbicaDecomp/CExtractInfo.h"

#include <cstdint>
#include <vector>

namespace orbica {
class RegularFile;
}

class CArjReader {
public:
    static constexpr uint16_t HEADER_ID = 0xEA60;
    static constexpr size_t MAX_BASIC_HEADER_SIZE = 2600;
    static constexpr size_t MIN_BASIC_HEADER_SIZE = 24; // through the file's CRC-32
    static constexpr uint64_t SEARCH_LIMIT = 500000;    // last offset where a main header is looked for
    static constexpr uint8_t FILE_TYPE_FOLDER = 3;

    explicit CArjReader(const orbica::RegularFile& file);

    // Offset of the first header from the current position on whose size
    // and CRC check out, searched up to SEARCH_LIMIT (and the file's end);
    // the position is left there. -1 when there is none.
    int64_t LocateHeader();

    // Reads the header at the position into out (name: the full stored path)
    // and leaves the position at the file's data. False for the end header
    // (size 0), a size above the limit or below the fixed part, a CRC
    // mismatch, or headers cut by the end of the file.
    bool ParseHeader(CExtractInfo& out);

    uint64_t Position() const { return m_position; }
    // Moves forward by count bytes (the data of the entry just read).
    void Skip(uint64_t count);

private:
    // Reads count bytes at m_position into m_header; false when the file
    // ends first.
    bool ReadBasicHeader(size_t count);

    const orbica::RegularFile& m_file;
    std::vector<uint8_t> m_header; // the basic header just read (invariant 2)
    uint64_t m_position = 0;       // invariant 1
};
