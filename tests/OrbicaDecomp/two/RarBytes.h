// Builders of RAR 4 and RAR 5 archives, byte by byte (no tool on the build
// machines creates RAR archives). Files are stored (not compressed), so the
// archives are complete and other readers accept them.
#pragma once

#include "ListingTestSupport.h"

#include <zlib.h>

namespace rar_bytes {

using namespace listing_test;

inline uint32_t Crc32(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// ---- RAR 1.5-4.x -------------------------------------------------------

const std::string RAR4_MARKER("Rar!\x1A\x07\x00", 7);

// A block with HEAD_CRC computed; body is everything after the seven common bytes.
inline std::string Rar4Block(uint8_t type, uint16_t flags, const std::string& body, int headSize = -1)
{
    std::string block;
    Put16(block, 0);
    Put8(block, type);
    Put16(block, flags);
    Put16(block, headSize >= 0 ? static_cast<uint32_t>(headSize) : static_cast<uint32_t>(7 + body.size()));
    block += body;
    const uint32_t crc = Crc32(block.substr(2));
    block[0] = static_cast<char>(crc & 0xFF);
    block[1] = static_cast<char>((crc >> 8) & 0xFF);
    return block;
}

inline std::string Rar4Main(uint16_t flags = 0, const std::string& embedded = "")
{
    return Rar4Block(0x73, flags, std::string(6, '\0') + embedded);
}

inline std::string Rar4End() { return Rar4Block(0x7B, 0x4000, ""); }

struct Rar4File {
    std::string name;          // as stored
    std::string data;          // stored after the header
    uint16_t flags = 0x8000;   // LONG_BLOCK always set on file headers
    uint8_t hostOs = 2;        // Win32
    uint32_t dosTime = DosDateTime(2024, 5, 6, 7, 8, 10);
    uint32_t attributes = 0x20;
    uint8_t method = 0x30;     // stored
    uint64_t size = UINT64_MAX; // unpacked size; the data's size when not set
    uint8_t type = 0x74;       // 0x7A for a sub-block
};

inline std::string Rar4FileBlock(const Rar4File& file)
{
    const uint64_t size = file.size == UINT64_MAX ? file.data.size() : file.size;
    const uint64_t packed = file.data.size();
    std::string body;
    Put32(body, static_cast<uint32_t>(packed));
    Put32(body, static_cast<uint32_t>(size));
    Put8(body, file.hostOs);
    Put32(body, Crc32(file.data));
    Put32(body, file.dosTime);
    Put8(body, 29);
    Put8(body, file.method);
    Put16(body, static_cast<uint32_t>(file.name.size()));
    Put32(body, file.attributes);
    if (file.flags & 0x100) {
        Put32(body, static_cast<uint32_t>(packed >> 32));
        Put32(body, static_cast<uint32_t>(size >> 32));
    }
    body += file.name;
    return Rar4Block(file.type, file.flags, body) + file.data;
}

// A stored comment block (0x75), standalone or for embedding in the main header.
inline std::string Rar4CommentBlock(const std::string& text, uint8_t method = 0x30)
{
    std::string body;
    Put16(body, static_cast<uint32_t>(text.size()));
    Put8(body, 15);
    Put8(body, method);
    Put16(body, Crc32(text) & 0xFFFF);
    return Rar4Block(0x75, 0, body + text);
}

// ---- RAR 5 -------------------------------------------------------------

const std::string RAR5_SIGNATURE("Rar!\x1A\x07\x01\x00", 8);

inline std::string Vint(uint64_t value)
{
    std::string out;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (value);
    return out;
}

// A header with its CRC; fields are the type's own, extra the extra area.
// dataSize, when set, adds the data-area flag and field.
inline std::string Rar5Header(uint64_t type, uint64_t flags, const std::string& fields, const std::string& extra = "",
                              int64_t dataSize = -1)
{
    if (!extra.empty())
        flags |= 0x1;
    if (dataSize >= 0)
        flags |= 0x2;
    std::string body = Vint(type) + Vint(flags);
    if (!extra.empty())
        body += Vint(extra.size());
    if (dataSize >= 0)
        body += Vint(static_cast<uint64_t>(dataSize));
    body += fields + extra;
    const std::string sized = Vint(body.size()) + body;
    return Le32(Crc32(sized)) + sized;
}

inline std::string Rar5Main() { return Rar5Header(1, 0, Vint(0)); }
inline std::string Rar5End() { return Rar5Header(5, 0, Vint(0)); }

struct Rar5File {
    std::string name; // "/" between components
    std::string data;
    uint64_t fileFlags = 0x2 | 0x4; // mtime and CRC present
    uint64_t attributes = 0x20;
    uint32_t mtime = 1714979290; // 2024-05-06 07:08:10 UTC
    uint64_t hostOs = 0;         // Windows
    uint64_t compression = 0;    // version 0, stored
    uint64_t headerFlags = 0;
    uint64_t size = UINT64_MAX;  // the data's size when not set
    std::string extra;
    uint64_t type = 2;           // 3 for a service header
};

inline std::string Rar5FileFields(const Rar5File& file)
{
    const uint64_t size = file.size == UINT64_MAX ? file.data.size() : file.size;
    std::string fields = Vint(file.fileFlags) + Vint(size) + Vint(file.attributes);
    if (file.fileFlags & 0x2)
        fields += Le32(file.mtime);
    if (file.fileFlags & 0x4)
        fields += Le32(Crc32(file.data));
    fields += Vint(file.compression) + Vint(file.hostOs) + Vint(file.name.size()) + file.name;
    return fields;
}

inline std::string Rar5FileHeader(const Rar5File& file)
{
    const bool folder = file.fileFlags & 0x1;
    return Rar5Header(file.type, file.headerFlags, Rar5FileFields(file), file.extra,
                      folder && file.data.empty() ? -1 : static_cast<int64_t>(file.data.size())) +
           file.data;
}

// An extra record: size, type, data.
inline std::string Rar5Extra(uint64_t type, const std::string& data)
{
    const std::string typed = Vint(type) + data;
    return Vint(typed.size()) + typed;
}

} // namespace rar_bytes
