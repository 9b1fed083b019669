// Walks the headers of an ACE 1.x/2.x archive without reading file data.
//
// Every header starts with four bytes; multi-byte numbers are little-endian:
//
//   offset size field
//   0      2    HEAD_CRC: low 16 bits of the ACE CRC-32 (standard table,
//                start 0xFFFFFFFF, no final inversion) of the HEAD_SIZE bytes
//                from HEAD_TYPE on
//   2      2    HEAD_SIZE: bytes after this field
//   4      1    HEAD_TYPE: 0 main, 1 file, 2 recovery record
//   5      2    HEAD_FLAGS: 0x0001 ADDSIZE (a data size follows), 0x0002
//                comment, 0x0004 64-bit sizes, 0x1000 (file) continued from
//                the previous volume
//
// Main header, offsets from HEAD_TYPE:
//
//   3      7    "**ACE**"
//   10     1    version needed to extract
//   11     1    version that created the archive
//   12     1    host of the archiver: 0 MS-DOS, 1 OS/2, 2 Win32, 3 Unix, ...
//   13     1    volume number
//   14     4    creation time, MS-DOS
//   18     8    reserved
//   26     ...  (flag 0x1000) advertisement; (flag 0x0002) a packed comment
//
// File header, offsets from HEAD_TYPE (64-bit sizes shift the rest by 8):
//
//   3      4/8  PACK_SIZE, bytes of data after the header
//   7      4/8  ORIG_SIZE
//   11     4    FTIME, MS-DOS date (high 16 bits) and time (low 16 bits)
//   15     4    ATTR
//   19     4    CRC32 of the file data
//   23     4    technical information (method, quality, parameters)
//   27     2    reserved
//   29     2    FNAME_SIZE
//   31     ...  file name (8-bit code page, "\" between components), then
//               (flag 0x0002) a packed comment
//
// ACE keeps its comments packed (always compressed); they are not read.
//
// Invariants:
//  1. m_position is the start of the next header, or the end of the file.
//  2. Once the walk has failed or ended, ReadNext keeps answering the same.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica {
class RegularFile;
}

struct AceEntry {
    std::string name;         // UTF-8, components separated by "\"
    uint64_t size = 0;        // original size
    uint64_t packedSize = 0;  // bytes of data after the header
    uint32_t dosTime = 0;     // MS-DOS date (high 16 bits) and time; 0 when absent
    uint32_t attributes = 0;  // as stored: DOS attributes, or a Unix mode from Unix hosts
    uint32_t crc = 0;         // CRC32 field of the header
    bool directory = false;
};

enum class AceReadStatus { Entry, End, Failed };

class AceHeaderReader {
public:
    static constexpr uint64_t SFX_SEARCH_LIMIT = 1024 * 1024;

    explicit AceHeaderReader(const orbica::RegularFile& file);

    // Finds the main header (at the start, or behind a self-extractor's
    // program within SFX_SEARCH_LIMIT bytes) with its CRC checked.
    // NotThisFormat when there is none.
    orbica::Error Open();
    uint8_t HostOs() const { return m_hostOs; }
    uint64_t MainHeaderOffset() const { return m_mainOffset; }

    // Reads up to the next file or folder header; files continued from a
    // previous volume are passed over. End at the end of the file.
    AceReadStatus ReadNext(AceEntry& entry);
    const orbica::Error& LastError() const { return m_error; }

    // The ACE form of CRC-32: no final inversion.
    static uint32_t AceCrc32(const uint8_t* data, size_t size);

private:
    struct Header {
        uint64_t start = 0;
        uint8_t type = 0;
        uint16_t flags = 0;
        std::vector<uint8_t> bytes; // from HEAD_TYPE, HEAD_SIZE bytes
        uint64_t dataSize = 0;
    };

    // Reads and checks the header at offset; error set on failure.
    bool ReadHeaderAt(uint64_t offset, Header& header, orbica::Error& error) const;
    AceReadStatus Fail(orbica::Error error);

    const orbica::RegularFile& m_file;
    uint64_t m_mainOffset = 0;
    uint64_t m_position = 0; // invariant 1
    uint8_t m_hostOs = 0;
    bool m_finished = false; // invariant 2
    bool m_failed = false;
    orbica::Error m_error;
};
