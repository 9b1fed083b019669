#include "OrbicaDecomp/ace/AceHeaderReader.h"

#include "OrbicaDecomp/CExtract.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <zlib.h>

using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_MAIN = 0;
constexpr uint8_t TYPE_FILE = 1;

constexpr uint16_t FLAG_ADDSIZE = 0x0001;
constexpr uint16_t FLAG_64BIT = 0x0004;
constexpr uint16_t FLAG_CONTINUED_FROM_PREVIOUS = 0x1000;

constexpr size_t PREFIX_SIZE = 4;         // HEAD_CRC and HEAD_SIZE
constexpr size_t COMMON_SIZE = 3;         // HEAD_TYPE and HEAD_FLAGS
constexpr size_t MAIN_FIXED_SIZE = 26;    // up to the reserved bytes
constexpr size_t FILE_FIXED_SIZE = 31;    // up to the name, 32-bit sizes
constexpr size_t SIGNATURE_OFFSET = 7;    // of "**ACE**" from the header's start
constexpr char SIGNATURE[] = "**ACE**";
constexpr size_t SIGNATURE_SIZE = 7;
constexpr size_t SEARCH_CHUNK = 64 * 1024;

constexpr uint8_t HOST_UNIX = 3;
constexpr uint32_t UNIX_TYPE_MASK = 0170000;
constexpr uint32_t UNIX_DIRECTORY = 0040000;
constexpr uint32_t DOS_DIRECTORY = 0x10;

} // namespace

uint32_t AceHeaderReader::AceCrc32(const uint8_t* data, size_t size)
{
    return ~static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

AceHeaderReader::AceHeaderReader(const orbica::RegularFile& file) : m_file(file) {}

AceReadStatus AceHeaderReader::Fail(Error error)
{
    m_error = std::move(error);
    m_finished = true;
    m_failed = true;
    return AceReadStatus::Failed;
}

bool AceHeaderReader::ReadHeaderAt(uint64_t offset, Header& header, Error& error) const
{
    const int64_t at = static_cast<int64_t>(offset);
    uint8_t prefix[PREFIX_SIZE];
    if (m_file.readAt(offset, prefix, sizeof(prefix), &error) != static_cast<int64_t>(sizeof(prefix))) {
        if (error.ok())
            error = Error(ErrorCode::Truncated, "header cut short", at);
        return false;
    }
    const uint16_t headSize = orbica::LoadU16LE(prefix + 2);
    if (headSize < COMMON_SIZE) {
        error = Error(ErrorCode::Corrupt, "header shorter than its fixed part", at);
        return false;
    }
    if ((error = m_file.readRange(offset + PREFIX_SIZE, headSize, header.bytes, headSize)))
        return false;
    if (header.bytes.size() < headSize) {
        error = Error(ErrorCode::Truncated, "header runs past the end of the file", at);
        return false;
    }
    if ((AceCrc32(header.bytes.data(), headSize) & 0xFFFF) != orbica::LoadU16LE(prefix)) {
        error = Error(ErrorCode::Corrupt, "header CRC mismatch", at);
        return false;
    }
    header.start = offset;
    header.type = header.bytes[0];
    header.flags = orbica::LoadU16LE(header.bytes.data() + 1);
    const size_t sizeWidth = (header.flags & FLAG_64BIT) ? 8 : 4;

    size_t fixedSize = COMMON_SIZE;
    if (header.type == TYPE_MAIN)
        fixedSize = MAIN_FIXED_SIZE;
    else if (header.type == TYPE_FILE)
        fixedSize = FILE_FIXED_SIZE + 2 * (sizeWidth - 4);
    else if (header.flags & FLAG_ADDSIZE)
        fixedSize = COMMON_SIZE + sizeWidth;
    if (headSize < fixedSize) {
        error = Error(ErrorCode::Corrupt, "header shorter than its fixed part", at);
        return false;
    }
    header.dataSize = 0;
    if (header.type == TYPE_FILE || (header.flags & FLAG_ADDSIZE)) {
        const uint8_t* field = header.bytes.data() + COMMON_SIZE;
        header.dataSize = sizeWidth == 8 ? orbica::LoadU64LE(field) : orbica::LoadU32LE(field);
    }
    return true;
}

Error AceHeaderReader::Open()
{
    // Most archives begin with their main header; self-extractors carry a
    // program in front, so the signature is searched for, and a candidate
    // counts only when its header checks out.
    const uint64_t end = std::min<uint64_t>(m_file.size(), SFX_SEARCH_LIMIT + SIGNATURE_OFFSET + SIGNATURE_SIZE);
    std::vector<uint8_t> chunk;
    for (uint64_t start = 0; start < end; start += SEARCH_CHUNK) {
        const uint64_t count = std::min<uint64_t>(SEARCH_CHUNK + SIGNATURE_SIZE, end - start);
        if (Error error = m_file.readRange(start, count, chunk, SEARCH_CHUNK + SIGNATURE_SIZE))
            return m_error = error;
        const std::string_view bytes(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        for (size_t at = bytes.find(std::string_view(SIGNATURE, SIGNATURE_SIZE)); at != std::string_view::npos;
             at = bytes.find(std::string_view(SIGNATURE, SIGNATURE_SIZE), at + 1)) {
            const uint64_t signature = start + at;
            if (signature < SIGNATURE_OFFSET)
                continue;
            Header header;
            Error error;
            if (!ReadHeaderAt(signature - SIGNATURE_OFFSET, header, error) || header.type != TYPE_MAIN)
                continue;
            m_mainOffset = header.start;
            m_hostOs = header.bytes[12];
            m_position = header.start + PREFIX_SIZE + header.bytes.size();
            return Error();
        }
    }
    return m_error = Error(ErrorCode::NotThisFormat, "no ACE main header");
}

AceReadStatus AceHeaderReader::ReadNext(AceEntry& entry)
{
    if (m_finished)
        return m_failed ? AceReadStatus::Failed : AceReadStatus::End;
    const uint64_t fileSize = m_file.size();
    for (;;) {
        if (m_position >= fileSize) {
            m_finished = true;
            return AceReadStatus::End;
        }
        Header header;
        Error error;
        if (!ReadHeaderAt(m_position, header, error))
            return Fail(std::move(error));
        const uint64_t headerEnd = m_position + PREFIX_SIZE + header.bytes.size();
        m_position = header.dataSize > fileSize - std::min(headerEnd, fileSize) ? fileSize : headerEnd + header.dataSize;
        if (header.type != TYPE_FILE)
            continue;

        const uint8_t* bytes = header.bytes.data();
        const size_t shift = (header.flags & FLAG_64BIT) ? 8 : 0;
        const size_t nameSize = orbica::LoadU16LE(bytes + 29 + shift);
        const size_t nameOffset = FILE_FIXED_SIZE + shift;
        if (nameSize > header.bytes.size() - nameOffset)
            return Fail(Error(ErrorCode::Corrupt, "file name runs past its header", static_cast<int64_t>(header.start)));
        if (header.flags & FLAG_CONTINUED_FROM_PREVIOUS)
            continue;

        entry = AceEntry();
        entry.packedSize = header.dataSize;
        entry.size = shift ? orbica::LoadU64LE(bytes + 11) : orbica::LoadU32LE(bytes + 7);
        entry.dosTime = orbica::LoadU32LE(bytes + 11 + shift);
        entry.attributes = orbica::LoadU32LE(bytes + 15 + shift);
        entry.crc = orbica::LoadU32LE(bytes + 19 + shift);
        std::string_view name(reinterpret_cast<const char*>(bytes + nameOffset), nameSize);
        const size_t zero = name.find('\0');
        if (zero != std::string_view::npos)
            name = name.substr(0, zero);
        entry.name = CExtract::ConvertA2W(name);
        // Archivers on Unix keep a Unix mode, where 0x10 is a permission bit.
        if (m_hostOs == HOST_UNIX && (entry.attributes & UNIX_TYPE_MASK) != 0) {
            entry.directory = (entry.attributes & UNIX_TYPE_MASK) == UNIX_DIRECTORY;
            std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        } else {
            entry.directory = (entry.attributes & DOS_DIRECTORY) != 0;
        }
        return AceReadStatus::Entry;
    }
}
