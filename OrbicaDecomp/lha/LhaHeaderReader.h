// Reads the headers of an LHA archive (header levels 0, 1 and 2) one after
// another, stepping over the compressed data without reading it.
//
// The fixed part of every header, 21 bytes (multi-byte numbers little-endian):
//
//   offset size field
//   0      1    levels 0/1: header size (bytes from offset 2 to the end of the
//                base header); level 2: bytes 0-1 are the 16-bit total size
//   1      1    levels 0/1: header checksum
//   2      5    method id, "-lh5-"; "-lhd-" marks a folder
//   7      4    compressed size; at level 1 it includes the extended headers
//   11     4    original size
//   15     4    levels 0/1: MS-DOS date (high 16 bits) and time; level 2: Unix time
//   19     1    MS-DOS attributes (0x10 folder)
//   20     1    header level: 0, 1 or 2
//
// Levels 0 and 1 go on with a 1-byte name length n and n bytes of name
// (which may hold a zero byte and a comment after it), then the 16-bit CRC
// of the file and, when the header is long enough, a 1-byte OS id ('M'
// MS-DOS, 'U' Unix, ...). Level 2 goes on with the CRC at 21 and the OS id
// at 23. Levels 1 and 2 then carry extended headers, each introduced by the
// 16-bit size of the next (0 ends them). An extended header of size s holds
// a 1-byte type, s - 3 bytes of data and the next size:
//
//   type  data
//   0x01  file name
//   0x02  folder name, components separated by 0xFF
//   0x3F  comment, up to the first 0xFF
//   0x40  MS-DOS attributes (first byte)
//   0x54  Unix modification time (4 bytes), used for OS id 'U' when later
//
// The next header begins at the header's start + the header's whole length
// + the compressed size (less the extended headers at level 1). Every
// header accepted moves the position forward by at least 22 bytes.
#pragma once

#include "OrbicaDecomp/CExtractInfo.h"
#include "platform/core/Error.h"

#include <cstdint>

namespace orbica {
class RegularFile;
}

class LhaHeaderReader {
public:
    static constexpr size_t FIXED_SIZE = 21;

    explicit LhaHeaderReader(const orbica::RegularFile& file);

    uint64_t Position() const { return m_position; }

    // Reads the header at the position into out (name: the full path with
    // "\" between components, tidied of drive letters and of leading "." and
    // ".." components) and moves the position to the next header. False
    // with error set when the header is damaged, of an unknown level, or
    // runs past the end of the file; the position then stays.
    bool ParseLhaHeader(CExtractInfo& out, orbica::Error& error);

private:
    const orbica::RegularFile& m_file;
    uint64_t m_position = 0; // start of the next header
};
