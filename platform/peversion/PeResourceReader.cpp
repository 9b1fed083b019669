// PE image headers and resource directory, as far as the version resource
// needs them. All multi-byte values are little-endian.
//
// DOS header
//   offset size meaning
//   0      2    "MZ"
//   0x3C   4    e_lfanew: file offset of the PE signature
// PE headers at e_lfanew
//   0      4    "PE\0\0"
//   4      20   COFF header: Machine(2) NumberOfSections(2) TimeDateStamp(4)
//               PointerToSymbolTable(4) NumberOfSymbols(4)
//               SizeOfOptionalHeader(2) Characteristics(2)
//   24     ...  optional header: Magic(2) 0x10B PE32, 0x20B PE32+
//               PE32:  NumberOfRvaAndSizes at 92, data directories at 96
//               PE32+: NumberOfRvaAndSizes at 108, data directories at 112
//               data directory 2 (8 bytes: RVA, Size) is the resource table
//   24 + SizeOfOptionalHeader: section table, NumberOfSections x 40 bytes
//               VirtualSize at 8, VirtualAddress at 12, SizeOfRawData at 16,
//               PointerToRawData at 20
// Resource directory (offsets relative to the resource table's start)
//   0      12   Characteristics, TimeDateStamp, MajorVersion, MinorVersion
//   12     2    NumberOfNamedEntries
//   14     2    NumberOfIdEntries
//   16     8n   entries: Name(4; high bit: offset of a name string, else an id)
//               OffsetToData(4; high bit: offset of a subdirectory, else of
//               a data entry)
// Data entry (16 bytes): OffsetToData (an RVA), Size, CodePage, Reserved.
//
// Levels: type (16 for version) -> name -> language -> data entry.
#include "platform/peversion/PeResourceReader.h"

#include "platform/peversion/NeResourceReader.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace orbica::peversion {

namespace {

constexpr uint16_t DOS_MAGIC = 0x5A4D;      // "MZ"
constexpr uint32_t PE_SIGNATURE = 0x00004550; // "PE\0\0"
constexpr uint16_t NE_SIGNATURE = 0x454E;     // "NE"
constexpr uint32_t E_LFANEW_OFFSET = 0x3C;
constexpr uint32_t COFF_HEADER_SIZE = 20;
constexpr uint16_t PE32_MAGIC = 0x10B;
constexpr uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr uint32_t PE32_RVA_COUNT_OFFSET = 92;
constexpr uint32_t PE32_PLUS_RVA_COUNT_OFFSET = 108;
constexpr uint32_t RESOURCE_DIRECTORY_INDEX = 2;
constexpr uint32_t DATA_DIRECTORY_SIZE = 8;
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t RESOURCE_DIRECTORY_SIZE = 16;
constexpr uint32_t RESOURCE_ENTRY_SIZE = 8;
constexpr uint32_t RESOURCE_DATA_ENTRY_SIZE = 16;
constexpr uint32_t HIGH_BIT = 0x80000000u;
constexpr size_t MAX_OPTIONAL_HEADER = 4096;

} // namespace

PeResourceReader::PeResourceReader(ReadAtFunction readAt, uint64_t imageSize)
    : m_readAt(std::move(readAt)), m_imageSize(imageSize)
{
}

bool PeResourceReader::readExact(uint64_t offset, void* buffer, size_t count) const
{
    if (offset > m_imageSize || count > m_imageSize - offset)
        return false;
    if (count == 0)
        return true; // an empty table: nothing to read, and no buffer to read into
    return m_readAt(offset, buffer, count) == static_cast<int64_t>(count);
}

Error PeResourceReader::readHeaders()
{
    uint8_t dos[64];
    if (!readExact(0, dos, sizeof(dos)) || LoadU16LE(dos) != DOS_MAGIC)
        return Error(ErrorCode::NotThisFormat, "no MZ header", 0);
    const uint32_t peOffset = LoadU32LE(dos + E_LFANEW_OFFSET);
    uint8_t pe[4 + COFF_HEADER_SIZE + 2];
    if (!readExact(peOffset, pe, sizeof(pe)))
        return Error(ErrorCode::NotThisFormat, "e_lfanew points outside the file", E_LFANEW_OFFSET);
    if (LoadU16LE(pe) == NE_SIGNATURE) {
        m_isSixteenBit = true;
        m_neOffset = peOffset;
        return {};
    }
    if (LoadU32LE(pe) != PE_SIGNATURE)
        return Error(ErrorCode::NotThisFormat, "no PE signature", peOffset);

    const uint16_t sectionCount = LoadU16LE(pe + 6);
    const uint16_t optionalSize = LoadU16LE(pe + 20);
    const uint16_t magic = LoadU16LE(pe + 24);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC)
        return Error(ErrorCode::NotThisFormat, "unknown optional header magic", peOffset + 24);
    m_is64Bit = magic == PE32_PLUS_MAGIC;
    if (sectionCount > MAX_SECTIONS)
        return Error(ErrorCode::Corrupt, "too many sections", peOffset + 6);
    if (optionalSize > MAX_OPTIONAL_HEADER)
        return Error(ErrorCode::Corrupt, "optional header too large", peOffset + 20);

    const uint64_t optionalOffset = uint64_t(peOffset) + 4 + COFF_HEADER_SIZE;
    std::vector<uint8_t> optional(optionalSize);
    if (!readExact(optionalOffset, optional.data(), optional.size()))
        return Error(ErrorCode::Truncated, "optional header outside the file", int64_t(optionalOffset));

    ByteCursor header(optional.data(), optional.size());
    const size_t countOffset = m_is64Bit ? PE32_PLUS_RVA_COUNT_OFFSET : PE32_RVA_COUNT_OFFSET;
    uint32_t rvaCount = 0;
    if (!header.seek(countOffset) || !header.readU32LE(rvaCount))
        return Error(ErrorCode::Corrupt, "optional header too short for its data directories", int64_t(optionalOffset));
    if (rvaCount > RESOURCE_DIRECTORY_INDEX &&
        header.skip(RESOURCE_DIRECTORY_INDEX * DATA_DIRECTORY_SIZE)) {
        m_resourceRva = header.u32le();
        m_resourceSize = header.u32le();
        if (header.failed())
            m_resourceRva = m_resourceSize = 0;
    }

    const uint64_t tableOffset = optionalOffset + optionalSize;
    std::vector<uint8_t> table(size_t(sectionCount) * SECTION_HEADER_SIZE);
    if (!readExact(tableOffset, table.data(), table.size()))
        return Error(ErrorCode::Truncated, "section table outside the file", int64_t(tableOffset));
    m_sections.clear();
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint8_t* entry = table.data() + size_t(i) * SECTION_HEADER_SIZE;
        Section section;
        section.virtualSize = LoadU32LE(entry + 8);
        section.virtualAddress = LoadU32LE(entry + 12);
        section.rawSize = LoadU32LE(entry + 16);
        section.rawOffset = LoadU32LE(entry + 20);
        m_sections.push_back(section);
    }
    return {};
}

// Maps [rva, rva + length) to a file offset. The range must lie inside the
// raw data of one section and inside the image.
bool PeResourceReader::rvaToOffset(uint32_t rva, uint32_t length, uint64_t& offset) const
{
    for (const Section& section : m_sections) {
        if (rva < section.virtualAddress)
            continue;
        const uint64_t delta = uint64_t(rva) - section.virtualAddress;
        const uint64_t mapped = std::max(section.virtualSize, section.rawSize);
        if (delta >= mapped)
            continue;
        if (delta > section.rawSize || length > section.rawSize - delta)
            return false; // inside the section but past its bytes in the file
        offset = uint64_t(section.rawOffset) + delta;
        return offset <= m_imageSize && length <= m_imageSize - offset;
    }
    return false;
}

Error PeResourceReader::readDirectory(uint32_t directoryOffset, std::vector<DirectoryEntry>& entries) const
{
    entries.clear();
    const uint64_t rva = uint64_t(m_resourceRva) + directoryOffset;
    uint64_t offset = 0;
    uint8_t head[RESOURCE_DIRECTORY_SIZE];
    if (rva > UINT32_MAX || !rvaToOffset(uint32_t(rva), RESOURCE_DIRECTORY_SIZE, offset) ||
        !readExact(offset, head, sizeof(head)))
        return Error(ErrorCode::Corrupt, "resource directory outside the image", int64_t(directoryOffset));
    const uint32_t count = uint32_t(LoadU16LE(head + 12)) + LoadU16LE(head + 14);
    if (count > MAX_DIRECTORY_ENTRIES)
        return Error(ErrorCode::Corrupt, "too many resource directory entries", int64_t(offset));
    const uint64_t length = RESOURCE_DIRECTORY_SIZE + uint64_t(count) * RESOURCE_ENTRY_SIZE;
    std::vector<uint8_t> bytes(length);
    if (!rvaToOffset(uint32_t(rva), uint32_t(length), offset) || !readExact(offset, bytes.data(), bytes.size()))
        return Error(ErrorCode::Truncated, "resource directory entries outside the image", int64_t(offset));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes.data() + RESOURCE_DIRECTORY_SIZE + size_t(i) * RESOURCE_ENTRY_SIZE;
        entries.push_back({LoadU32LE(entry), LoadU32LE(entry + 4)});
    }
    return {};
}

// The entry with the preferred id, else the first one (named entries come
// first in a directory, then ids in ascending order).
const PeResourceReader::DirectoryEntry* PeResourceReader::ChooseEntry(const std::vector<DirectoryEntry>& entries,
                                                                      uint32_t preferredId)
{
    for (const DirectoryEntry& entry : entries)
        if (!(entry.name & HIGH_BIT) && entry.name == preferredId)
            return &entry;
    return entries.empty() ? nullptr : &entries.front();
}

Error PeResourceReader::readVersionResource(std::vector<uint8_t>& out)
{
    out.clear();
    if (Error error = readHeaders())
        return error;
    if (m_isSixteenBit)
        return NeResourceReader::ReadVersionResource(m_readAt, m_imageSize, m_neOffset, out);
    if (m_resourceRva == 0)
        return Error(ErrorCode::NotFound, "no resource table");

    // Three levels below the root: type, name, language. Offsets already
    // visited are refused, so a directory that points at itself or at an
    // ancestor ends the walk.
    std::set<uint32_t> visited;
    uint32_t directory = 0;
    std::vector<DirectoryEntry> entries;
    for (int level = 0; level < 3; ++level) {
        if (!visited.insert(directory).second)
            return Error(ErrorCode::Corrupt, "resource directory loops", int64_t(directory));
        if (Error error = readDirectory(directory, entries))
            return error;
        const DirectoryEntry* chosen = nullptr;
        if (level == 0) {
            for (const DirectoryEntry& entry : entries)
                if (!(entry.name & HIGH_BIT) && entry.name == RT_VERSION)
                    chosen = &entry;
            if (!chosen)
                return Error(ErrorCode::NotFound, "no version resource");
        } else {
            chosen = ChooseEntry(entries, level == 1 ? VS_VERSION_INFO_ID : 0);
            if (!chosen)
                return Error(ErrorCode::NotFound, "empty version resource directory");
        }
        const bool isDirectory = (chosen->target & HIGH_BIT) != 0;
        if (level < 2 && !isDirectory)
            return Error(ErrorCode::Corrupt, "resource leaf above the language level", int64_t(directory));
        if (level == 2 && isDirectory)
            return Error(ErrorCode::Corrupt, "resource directory below the language level", int64_t(directory));
        directory = chosen->target & ~HIGH_BIT;
    }

    const uint64_t entryRva = uint64_t(m_resourceRva) + directory;
    uint64_t offset = 0;
    uint8_t dataEntry[RESOURCE_DATA_ENTRY_SIZE];
    if (entryRva > UINT32_MAX || !rvaToOffset(uint32_t(entryRva), RESOURCE_DATA_ENTRY_SIZE, offset) ||
        !readExact(offset, dataEntry, sizeof(dataEntry)))
        return Error(ErrorCode::Corrupt, "resource data entry outside the image", int64_t(directory));
    const uint32_t dataRva = LoadU32LE(dataEntry);
    const uint32_t dataSize = std::min<uint32_t>(LoadU32LE(dataEntry + 4), MAX_VERSION_RESOURCE_BYTES);
    if (dataSize == 0)
        return Error(ErrorCode::Corrupt, "empty version resource", int64_t(offset));
    if (!rvaToOffset(dataRva, dataSize, offset))
        return Error(ErrorCode::Corrupt, "version resource data outside the image", int64_t(offset));
    out.resize(dataSize);
    if (!readExact(offset, out.data(), out.size())) {
        out.clear();
        return Error(ErrorCode::IoError, "cannot read the version resource", int64_t(offset));
    }
    return {};
}

Error PeResourceReader::ReadVersionResourceFromFile(const std::string& path, std::vector<uint8_t>& out,
                                                   bool* sixteenBit)
{
    out.clear();
    RegularFile file;
    if (Error error = file.open(path))
        return error;
    PeResourceReader reader(
        [&file](uint64_t offset, void* buffer, size_t count) { return file.readAt(offset, buffer, count); },
        file.size());
    Error error = reader.readVersionResource(out);
    if (sixteenBit)
        *sixteenBit = reader.isSixteenBit();
    return error;
}

Error PeResourceReader::ReadVersionResourceFromBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                                                    bool* sixteenBit)
{
    PeResourceReader reader(
        [data, size](uint64_t offset, void* buffer, size_t count) -> int64_t {
            if (offset >= size || count == 0)
                return 0;
            const size_t n = std::min<uint64_t>(count, size - offset);
            std::memcpy(buffer, data + offset, n);
            return int64_t(n);
        },
        size);
    Error error = reader.readVersionResource(out);
    if (sixteenBit)
        *sixteenBit = reader.isSixteenBit();
    return error;
}

} // namespace orbica::peversion
