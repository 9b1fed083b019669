// Finds the version resource of a PE32 or PE32+ image (executable, library,
// driver, control) by walking its resource directory, and hands back the raw
// VS_VERSIONINFO bytes for VersionInfoBlock to take apart. A 16-bit NE image
// is handed to NeResourceReader; its resource is the 16-bit (ANSI) form.
//
// The image is read piece by piece through positional reads, never whole: a
// library of hundreds of megabytes costs a few small reads. Every offset, RVA,
// count and length is checked against the image before it is used.
#pragma once

#include "platform/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbica::peversion {

// Reads up to count bytes at offset of the image; returns the number read
// (short only at the end), or -1 on an I/O error.
using ReadAtFunction = std::function<int64_t(uint64_t offset, void* buffer, size_t count)>;

class PeResourceReader {
public:
    static constexpr uint32_t RT_VERSION = 16;
    static constexpr uint32_t VS_VERSION_INFO_ID = 1;
    static constexpr size_t MAX_VERSION_RESOURCE_BYTES = 65536; // VS_VERSIONINFO's length is 16-bit
    static constexpr uint32_t MAX_DIRECTORY_ENTRIES = 4096;     // per resource directory
    static constexpr uint16_t MAX_SECTIONS = 96;                // what the Windows loader accepts

    PeResourceReader(ReadAtFunction readAt, uint64_t imageSize);

    // Parses the headers and finds the version resource (type 16; name id 1
    // when present, else the first name; the first language). On success out
    // holds the resource bytes (at most MAX_VERSION_RESOURCE_BYTES).
    // NotThisFormat: no MZ/PE signature or an unknown optional header;
    // NotFound: a valid image without a version resource; Corrupt/Truncated:
    // a header, directory or RVA points outside the image.
    Error readVersionResource(std::vector<uint8_t>& out);

    bool is64Bit() const { return m_is64Bit; }
    // A 16-bit NE image: the resource is the 16-bit form.
    bool isSixteenBit() const { return m_isSixteenBit; }

    // The same from a file on disk (opened as a regular file only);
    // *sixteenBit (when given) tells whether the resource is the 16-bit form.
    static Error ReadVersionResourceFromFile(const std::string& path, std::vector<uint8_t>& out,
                                             bool* sixteenBit = nullptr);
    // The same from an image in memory.
    static Error ReadVersionResourceFromBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                                              bool* sixteenBit = nullptr);

private:
    struct Section {
        uint32_t virtualAddress = 0; // RVA of the section's first byte
        uint32_t virtualSize = 0;    // bytes mapped
        uint32_t rawSize = 0;        // bytes present in the file
        uint32_t rawOffset = 0;      // file offset of the raw data
    };
    struct DirectoryEntry {
        uint32_t name = 0;   // id, or name-string offset when the high bit is set
        uint32_t target = 0; // data-entry offset, or subdirectory offset when the high bit is set
    };

    Error readHeaders();
    bool rvaToOffset(uint32_t rva, uint32_t length, uint64_t& offset) const;
    bool readExact(uint64_t offset, void* buffer, size_t count) const;
    Error readDirectory(uint32_t directoryOffset, std::vector<DirectoryEntry>& entries) const;
    static const DirectoryEntry* ChooseEntry(const std::vector<DirectoryEntry>& entries, uint32_t preferredId);

    ReadAtFunction m_readAt;         // positional reads of the image
    uint64_t m_imageSize = 0;        // bytes in the image
    bool m_is64Bit = false;          // PE32+ optional header
    bool m_isSixteenBit = false;     // an NE image
    uint32_t m_neOffset = 0;         // file offset of the "NE" signature
    uint32_t m_resourceRva = 0;      // RVA of the resource directory, 0 when none
    uint32_t m_resourceSize = 0;     // size of the resource directory's data
    std::vector<Section> m_sections; // section table, in file order
};

} // namespace orbica::peversion
