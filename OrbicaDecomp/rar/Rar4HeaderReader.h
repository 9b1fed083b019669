// Walks the blocks of a RAR 1.5-4.x archive (marker "Rar!\x1A\x07\x00")
// without reading any file data.
//
// Every block starts with the same seven bytes; multi-byte numbers are
// little-endian:
//
//   offset size field
//   0      2    HEAD_CRC: low 16 bits of the CRC-32 of bytes 2 .. HEAD_SIZE-1
//   2      1    HEAD_TYPE: 0x73 main, 0x74 file, 0x75 comment, 0x7A sub-block
//                (file layout), 0x7B end of archive; others are skipped
//   3      2    HEAD_FLAGS; 0x8000: ADD_SIZE follows
//   5      2    HEAD_SIZE, the whole header including these seven bytes
//   7      4    ADD_SIZE, bytes of data after the header (file and sub-blocks:
//                PACK_SIZE, always present)
//
// The next block starts at the block's start + HEAD_SIZE + its data, so every
// step moves forward by at least seven bytes.
//
// Invariants:
//  1. m_position is the start of the next block, or the end of the file.
//  2. Once the walk has failed or ended, ReadNext keeps answering the same.
#pragma once

#include "OrbicaDecomp/rar/RarEntry.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica {
class RegularFile;
}

class Rar4HeaderReader {
public:
    // markerOffset is where the seven marker bytes begin.
    Rar4HeaderReader(const orbica::RegularFile& file, uint64_t markerOffset);

    // Reads the main header and, when it holds or is directly followed by a
    // stored (uncompressed) archive comment, the comment as UTF-8.
    orbica::Error ReadMainHeader(std::string& comment);

    // Reads up to the next file or folder header. Headers of files continued
    // from a previous volume are passed over (their first part is listed
    // with the volume that holds it).
    RarReadStatus ReadNext(RarEntry& entry);
    const orbica::Error& LastError() const { return m_error; }

private:
    struct Block {
        uint64_t start = 0;      // file offset of HEAD_CRC
        uint8_t type = 0;
        uint16_t flags = 0;
        std::vector<uint8_t> header; // HEAD_SIZE bytes
        uint64_t dataSize = 0;   // bytes after the header
    };

    // Reads the block at m_position. End when fewer than seven bytes remain.
    RarReadStatus ReadBlock(Block& block);
    RarReadStatus Fail(orbica::Error error);
    bool ParseFileHeader(const Block& block, RarEntry& entry, orbica::Error& error) const;
    bool ReadStoredComment(const Block& block, std::string& comment);
    void Advance(const Block& block);

    const orbica::RegularFile& m_file;
    uint64_t m_position = 0;      // start of the next block (invariant 1)
    bool m_finished = false;      // End or Failed was answered (invariant 2)
    bool m_failed = false;
    bool m_headersEncrypted = false; // MHD_PASSWORD: every block after the main header is encrypted
    orbica::Error m_error;
};
