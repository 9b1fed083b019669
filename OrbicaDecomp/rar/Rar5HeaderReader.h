// Walks the headers of a RAR 5 archive (signature "Rar!\x1A\x07\x01\x00")
// without reading any file data.
//
// Numbers marked vint are variable-length: seven bits per byte, low bits
// first, the top bit set on every byte but the last; at most ten bytes.
//
//   field          size  meaning
//   header CRC     4     CRC-32 of the header from the header size on
//   header size    vint  bytes from the header type to the header's end
//   header type    vint  1 main, 2 file, 3 service, 4 encryption, 5 end
//   header flags   vint  0x1 extra area, 0x2 data area, 0x8 data continued
//                        from the previous volume
//   extra size     vint  when 0x1: size of the extra area, the header's last bytes
//   data size      vint  when 0x2: bytes of data after the header
//   ...                  fields of the type, then the extra area
//
// File and service headers:
//
//   file flags     vint  0x1 folder, 0x2 mtime present, 0x4 CRC present
//   unpacked size  vint
//   attributes     vint
//   mtime          4     when 0x2: Unix time
//   data CRC       4     when 0x4
//   compression    vint  bits 7-9: method, 0 stored
//   host OS        vint  0 Windows, 1 Unix
//   name length    vint
//   name           ...   UTF-8, "/" between components
//
// Extra area records: size (vint, of type and data), type (vint), data;
// type 1 is encryption, type 3 file times (flags vint: 0x1 Unix format,
// 0x2 mtime present; mtime 4 bytes Unix or 8 bytes Windows FILETIME).
//
// Invariants:
//  1. m_position is the start of the next header, or the end of the file.
//  2. Once the walk has failed or ended, ReadNext keeps answering the same.
#pragma once

#include "OrbicaDecomp/rar/RarEntry.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica {
class ByteCursor;
class RegularFile;
}

class Rar5HeaderReader {
public:
    static constexpr size_t MAX_HEADER_SIZE = 2 * 1024 * 1024; // larger headers are refused

    // signatureOffset is where the eight signature bytes begin.
    Rar5HeaderReader(const orbica::RegularFile& file, uint64_t signatureOffset);

    // Reads the main header and, when the next header is a stored archive
    // comment ("CMT"), the comment. Encrypted headers are Unsupported.
    orbica::Error ReadMainHeader(std::string& comment);

    // Reads up to the next file or folder header; headers continued from a
    // previous volume are passed over.
    RarReadStatus ReadNext(RarEntry& entry);
    const orbica::Error& LastError() const { return m_error; }

    // Reads a vint; false (cursor failed) when it runs past the data, is
    // longer than ten bytes or does not fit 64 bits.
    static bool ReadVint(orbica::ByteCursor& cursor, uint64_t& value);

private:
    struct Header {
        uint64_t start = 0;          // file offset of the header CRC
        uint64_t end = 0;            // file offset after the header
        uint64_t type = 0;
        uint64_t flags = 0;
        uint64_t dataSize = 0;
        std::vector<uint8_t> body;   // from the header type to the header's end
        size_t fieldsOffset = 0;     // in body: first field of the type
        size_t extraOffset = 0;      // in body: start of the extra area
    };
    struct FileFields {
        uint64_t fileFlags = 0;
        uint64_t unpackedSize = 0;
        uint64_t attributes = 0;
        int64_t mtime = -1;
        uint32_t crc = 0;
        uint64_t compression = 0;
        uint64_t hostOs = 0;
        std::string name;     // raw bytes
        bool encrypted = false;
    };

    RarReadStatus ReadHeader(Header& header);
    RarReadStatus Fail(orbica::Error error);
    bool ParseFileFields(const Header& header, FileFields& fields, orbica::Error& error) const;
    bool ReadStoredComment(const Header& header, std::string& comment);
    void Advance(const Header& header);

    const orbica::RegularFile& m_file;
    uint64_t m_position = 0; // invariant 1
    bool m_finished = false; // invariant 2
    bool m_failed = false;
    orbica::Error m_error;
};
