#include "OrbicaDecomp/arj/CArjReader.h"

#include "OrbicaDecomp/ArchiveTime.h"
#include "OrbicaDecomp/CExtract.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"
#include "platform/text/Utf8.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t OFFSET_FIRST_HEADER_SIZE = 0;
constexpr size_t OFFSET_HOST_OS = 3;
constexpr size_t OFFSET_FILE_TYPE = 6;
constexpr size_t OFFSET_TIME = 8;
constexpr size_t OFFSET_COMPRESSED_SIZE = 12;
constexpr size_t OFFSET_ORIGINAL_SIZE = 16;
constexpr size_t OFFSET_FILE_CRC = 20;

constexpr uint8_t HOST_UNIX = 2;

// The zero-terminated text at offset within header (to its end when no
// zero follows); next receives the offset after the zero.
std::string_view TextAt(const std::vector<uint8_t>& header, size_t offset, size_t& next)
{
    if (offset >= header.size()) {
        next = header.size();
        return {};
    }
    const auto begin = header.begin() + static_cast<ptrdiff_t>(offset);
    const auto zero = std::find(begin, header.end(), 0);
    next = static_cast<size_t>(zero - header.begin()) + (zero == header.end() ? 0 : 1);
    return std::string_view(reinterpret_cast<const char*>(&*begin), static_cast<size_t>(zero - begin));
}

std::string TidyText(std::string_view bytes, bool clearHighBit)
{
    std::string text(bytes);
    // Archivers on other systems wrote 7-bit names; ARJ on Linux writes
    // UTF-8, which stays whole.
    if (clearHighBit && !orbica::text::IsValidUtf8(text)) {
        for (char& c : text)
            c = static_cast<char>(c & 0x7F);
    }
    text = CExtract::ConvertA2W(text);
    constexpr std::string_view SPACE = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(SPACE);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

// The standard CRC-32 (reflected 0xEDB88320) that guards each header.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

} // namespace

CArjReader::CArjReader(const orbica::RegularFile& file) : m_file(file)
{
    m_header.reserve(MAX_BASIC_HEADER_SIZE);
}

void CArjReader::Skip(uint64_t count)
{
    const uint64_t size = m_file.size();
    m_position = count > size - std::min(m_position, size) ? size : m_position + count;
}

bool CArjReader::ReadBasicHeader(size_t count)
{
    m_header.resize(count);
    if (m_file.readAt(m_position, m_header.data(), count) != static_cast<int64_t>(count))
        return false;
    m_position += count;
    return true;
}

int64_t CArjReader::LocateHeader()
{
    const uint64_t fileSize = m_file.size();
    if (fileSize < 2)
        return -1;
    const uint64_t last = std::min<uint64_t>(fileSize - 2, SEARCH_LIMIT);
    if (m_position > last)
        return -1;
    // The search range with room for the largest header behind its last candidate.
    std::vector<uint8_t> window;
    const uint64_t windowSize = last - m_position + 4 + MAX_BASIC_HEADER_SIZE + 4;
    if (m_file.readRange(m_position, windowSize, window, windowSize))
        return -1;
    const uint64_t start = m_position;
    for (uint64_t candidate = start; candidate <= last; ++candidate) {
        const size_t at = static_cast<size_t>(candidate - start);
        if (window.size() - at < 4 || orbica::LoadU16LE(window.data() + at) != HEADER_ID)
            continue;
        const size_t basicSize = orbica::LoadU16LE(window.data() + at + 2);
        if (basicSize < MIN_BASIC_HEADER_SIZE || basicSize > MAX_BASIC_HEADER_SIZE ||
            window.size() - at - 4 < basicSize + 4)
            continue;
        if (Crc32(window.data() + at + 4, basicSize) == orbica::LoadU32LE(window.data() + at + 4 + basicSize)) {
            m_position = candidate;
            return static_cast<int64_t>(candidate);
        }
    }
    return -1;
}

bool CArjReader::ParseHeader(CExtractInfo& out)
{
    uint8_t prefix[4];
    if (m_file.readAt(m_position, prefix, sizeof(prefix)) != static_cast<int64_t>(sizeof(prefix)))
        return false;
    if (orbica::LoadU16LE(prefix) != HEADER_ID)
        return false;
    const size_t basicSize = orbica::LoadU16LE(prefix + 2);
    // Size 0 is the end-of-archive header.
    if (basicSize < MIN_BASIC_HEADER_SIZE || basicSize > MAX_BASIC_HEADER_SIZE)
        return false;
    m_position += sizeof(prefix);
    if (!ReadBasicHeader(basicSize))
        return false;
    uint8_t storedCrc[4];
    if (m_file.readAt(m_position, storedCrc, sizeof(storedCrc)) != static_cast<int64_t>(sizeof(storedCrc)) ||
        Crc32(m_header.data(), m_header.size()) != orbica::LoadU32LE(storedCrc))
        return false;
    m_position += sizeof(storedCrc);

    const uint8_t* header = m_header.data();
    const bool clearHighBit = header[OFFSET_HOST_OS] != 0;
    size_t afterName = 0;
    size_t afterComment = 0;
    const std::string_view name = TextAt(m_header, header[OFFSET_FIRST_HEADER_SIZE], afterName);
    const std::string_view comment = TextAt(m_header, afterName, afterComment);
    out.name = TidyText(name, clearHighBit);
    out.comment = TidyText(comment, clearHighBit);
    out.size = orbica::LoadU32LE(header + OFFSET_ORIGINAL_SIZE);
    out.packedSize = orbica::LoadU32LE(header + OFFSET_COMPRESSED_SIZE);
    out.crc = orbica::LoadU32LE(header + OFFSET_FILE_CRC);
    // ARJ on Unix stores a Unix time where the others store an MS-DOS one.
    const uint32_t stamp = orbica::LoadU32LE(header + OFFSET_TIME);
    out.time = header[OFFSET_HOST_OS] == HOST_UNIX ? static_cast<int64_t>(stamp) : ARCHIVE::TimeFromDosDateTime32(stamp);
    out.directory = header[OFFSET_FILE_TYPE] == FILE_TYPE_FOLDER ? 1 : 0;

    // Extended headers: each moves the position forward by at least six
    // bytes; a size that cannot be read (the end of the file) ends the header.
    const uint64_t fileSize = m_file.size();
    for (;;) {
        uint8_t sizeField[2];
        if (m_file.readAt(m_position, sizeField, sizeof(sizeField)) != static_cast<int64_t>(sizeof(sizeField)))
            return false;
        m_position += sizeof(sizeField);
        const uint16_t extendedSize = orbica::LoadU16LE(sizeField);
        if (extendedSize == 0)
            break;
        if (uint64_t(extendedSize) + 4 > fileSize - std::min(m_position, fileSize))
            return false;
        m_position += uint64_t(extendedSize) + 4;
    }
    return true;
}
