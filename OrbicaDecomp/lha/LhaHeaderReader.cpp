#include "OrbicaDecomp/lha/LhaHeaderReader.h"

#include "OrbicaDecomp/ArchiveTime.h"
#include "OrbicaDecomp/CExtract.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

using orbica::ByteCursor;
using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr size_t LEVEL2_BASE_SIZE = 26;      // fixed part, CRC, OS id and the first extended size
constexpr size_t EXTENDED_FIXED_SIZE = 3;    // type and the next size
constexpr uint8_t MIN_HEADER_SIZE_BYTE = 20; // levels 0 and 1
constexpr uint8_t EXT_FILE_NAME = 0x01;
constexpr uint8_t EXT_FOLDER_NAME = 0x02;
constexpr uint8_t EXT_COMMENT = 0x3F;
constexpr uint8_t EXT_ATTRIBUTES = 0x40;
constexpr uint8_t EXT_UNIX_TIME = 0x54;
constexpr uint8_t OS_UNIX = 'U';
constexpr uint8_t DOS_DIRECTORY = 0x10;

// LHA stores Unix times in UTC; they are shown through MS-DOS fields, even
// seconds rounded up.
int64_t TimeFromUnix(uint32_t unixTime)
{
    const int64_t even = static_cast<int64_t>(unixTime) + (unixTime & 1);
    return ARCHIVE::TimeFromUtcFieldsReadAsLocal(even);
}

std::string PathText(std::string_view bytes)
{
    std::string text(bytes);
    std::replace(text.begin(), text.end(), '\xFF', '\\');
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return CExtract::ConvertA2W(text);
}

// Removes a drive, leading "\" and leading "." and ".." components, and
// trailing "\". Names that merely begin with a dot (".profile") stay.
std::string TidyName(std::string_view name)
{
    if (name.size() >= 2 && name[1] == ':')
        name.remove_prefix(2);
    for (;;) {
        while (!name.empty() && name.front() == '\\')
            name.remove_prefix(1);
        const std::string_view component = name.substr(0, name.find('\\'));
        if (component != "." && component != "..")
            break;
        name.remove_prefix(component.size());
    }
    while (!name.empty() && name.back() == '\\')
        name.remove_suffix(1);
    return std::string(name);
}

bool IsFolderMethod(const uint8_t* method)
{
    return method[0] == '-' && method[4] == '-' && std::tolower(method[1]) == 'l' && std::tolower(method[2]) == 'h' &&
           std::tolower(method[3]) == 'd';
}

} // namespace

LhaHeaderReader::LhaHeaderReader(const orbica::RegularFile& file) : m_file(file) {}

bool LhaHeaderReader::ParseLhaHeader(CExtractInfo& out, Error& error)
{
    const uint64_t start = m_position;
    const int64_t at = static_cast<int64_t>(start);
    const uint64_t fileSize = m_file.size();
    uint8_t fixed[FIXED_SIZE];
    if (m_file.readAt(start, fixed, sizeof(fixed), &error) != static_cast<int64_t>(sizeof(fixed))) {
        if (error.ok())
            error = Error(ErrorCode::Truncated, "header cut short", at);
        return false;
    }
    const uint8_t level = fixed[20];
    if (level > 2) {
        error = Error(ErrorCode::Unsupported, "header level " + std::to_string(level), at);
        return false;
    }
    if (level < 2 && fixed[0] < MIN_HEADER_SIZE_BYTE) {
        error = Error(ErrorCode::Corrupt, "header size below its fixed part", at);
        return false;
    }

    // The whole base header: the size byte + 2 at levels 0/1, the fixed
    // part up to the first extended size at level 2.
    const size_t baseSize = level < 2 ? fixed[0] + 2u : LEVEL2_BASE_SIZE;
    const uint16_t totalSize = orbica::LoadU16LE(fixed); // level 2
    if (level == 2 && totalSize < LEVEL2_BASE_SIZE) {
        error = Error(ErrorCode::Corrupt, "level-2 header shorter than its fixed part", at);
        return false;
    }
    std::vector<uint8_t> base;
    if ((error = m_file.readRange(start, baseSize, base, baseSize)))
        return false;
    if (base.size() < baseSize) {
        error = Error(ErrorCode::Truncated, "header runs past the end of the file", at);
        return false;
    }

    uint64_t packedSize = orbica::LoadU32LE(fixed + 7);
    const uint32_t originalSize = orbica::LoadU32LE(fixed + 11);
    const uint32_t stamp = orbica::LoadU32LE(fixed + 15);
    uint8_t attributes = fixed[19];
    uint8_t osId = 0;
    std::string fileName;
    std::string folderName;
    size_t extendedAt = 0; // offset of the first extended size from the start (levels 1, 2)

    if (level < 2) {
        const uint8_t nameLength = base[21];
        const int rest = static_cast<int>(fixed[0]) - nameLength; // bytes of the base header beyond the name
        if (rest != 20 && rest != 22 && rest < 24) {
            error = Error(ErrorCode::Corrupt, "header size does not fit its name", at);
            return false;
        }
        const std::string_view field(reinterpret_cast<const char*>(base.data() + 22), nameLength);
        const size_t zero = field.find('\0');
        fileName = CExtract::ConvertA2W(field.substr(0, zero));
        if (zero != std::string_view::npos) {
            std::string_view comment = field.substr(zero + 1);
            while (!comment.empty() && static_cast<uint8_t>(comment.front()) < 0x20)
                comment.remove_prefix(1);
            out.comment = CExtract::ConvertA2W(comment);
        }
        const size_t afterName = 22u + nameLength;
        if (rest >= 22)
            out.crc = orbica::LoadU16LE(base.data() + afterName);
        if (rest >= 24)
            osId = base[afterName + 2];
        out.time = ARCHIVE::TimeFromDosDateTime32(stamp);
        extendedAt = afterName + 3;
    } else {
        out.crc = orbica::LoadU16LE(base.data() + 21);
        osId = base[23];
        out.time = TimeFromUnix(stamp);
        extendedAt = 24;
    }

    // Extended headers. At level 1 they follow the base header and count
    // into the compressed size; at level 2 they lie within the total size.
    uint64_t headerLength = level == 2 ? totalSize : baseSize;
    if (level >= 1) {
        uint64_t offset = extendedAt;
        std::vector<uint8_t> bytes;
        if ((error = m_file.readRange(start + offset, 2, bytes, 2)))
            return false;
        if (bytes.size() < 2) {
            error = Error(ErrorCode::Truncated, "extended header size cut short", at);
            return false;
        }
        uint16_t size = orbica::LoadU16LE(bytes.data());
        uint64_t extendedTotal = 0;
        offset += 2;
        while (size != 0) {
            if (size < EXTENDED_FIXED_SIZE) {
                error = Error(ErrorCode::Corrupt, "extended header shorter than its fixed part", at);
                return false;
            }
            if (level == 2 && offset + size - 2 > totalSize) {
                error = Error(ErrorCode::Corrupt, "extended header beyond its header's size", at);
                return false;
            }
            // Type and data, then the next size.
            if ((error = m_file.readRange(start + offset, size, bytes, size)))
                return false;
            if (bytes.size() < size) {
                error = Error(ErrorCode::Truncated, "extended header runs past the end of the file", at);
                return false;
            }
            const uint8_t type = bytes[0];
            const std::string_view data(reinterpret_cast<const char*>(bytes.data() + 1), size - EXTENDED_FIXED_SIZE);
            switch (type) {
            case EXT_FILE_NAME:
                fileName = PathText(data);
                break;
            case EXT_FOLDER_NAME:
                folderName = PathText(data);
                break;
            case EXT_COMMENT:
                out.comment = CExtract::ConvertA2W(data.substr(0, data.find('\xFF')));
                break;
            case EXT_ATTRIBUTES:
                if (!data.empty())
                    attributes = static_cast<uint8_t>(data[0]);
                break;
            case EXT_UNIX_TIME:
                if (data.size() >= 4 && osId == OS_UNIX) {
                    const int64_t time = TimeFromUnix(orbica::LoadU32LE(bytes.data() + 1));
                    if (time > out.time)
                        out.time = time;
                }
                break;
            default:
                break;
            }
            extendedTotal += size;
            offset += size - 2;
            size = orbica::LoadU16LE(bytes.data() + size - 2);
            offset += 2;
        }
        if (level == 1) {
            if (extendedTotal > packedSize) {
                error = Error(ErrorCode::Corrupt, "extended headers larger than the compressed size", at);
                return false;
            }
            packedSize -= extendedTotal;
            headerLength += extendedTotal;
        }
    }

    // A folder by the method; by attribute 0x10 only where the attributes
    // are MS-DOS ones (archivers on Unix keep other bits there).
    const bool folder = IsFolderMethod(fixed + 2) || (osId != OS_UNIX && (attributes & DOS_DIRECTORY));
    out.attributes = folder ? (attributes | DOS_DIRECTORY) : attributes;
    out.directory = folder ? 1 : 0;
    out.size = folder ? 0 : originalSize;
    out.packedSize = folder ? 0 : static_cast<int64_t>(packedSize);
    if (folderName.empty())
        out.name = TidyName(fileName);
    else
        out.name = TidyName(fileName.empty() ? folderName : folderName + "\\" + fileName);

    const uint64_t next = start + headerLength + packedSize;
    m_position = next > fileSize ? fileSize : next;
    return true;
}
