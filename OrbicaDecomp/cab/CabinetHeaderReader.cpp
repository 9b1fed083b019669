#include "OrbicaDecomp/cab/CabinetHeaderReader.h"

#include "OrbicaDecomp/CExtract.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using orbica::ByteCursor;
using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr size_t HEADER_SIZE = 36;
constexpr size_t RESERVE_FIELDS_SIZE = 4;
constexpr size_t FOLDER_SIZE = 8;
constexpr size_t FILE_FIXED_SIZE = 16;
constexpr uint16_t FLAG_PREVIOUS_CABINET = 0x1;
constexpr uint16_t FLAG_NEXT_CABINET = 0x2;
constexpr uint16_t FLAG_RESERVE_PRESENT = 0x4;
constexpr uint8_t VERSION_MAJOR = 1;
constexpr size_t MAX_HEADER_RESERVE = 60000;
constexpr size_t MAX_SET_NAME_BYTES = 256;

// Passes a zero-terminated name of at most limit bytes; false when there is
// no zero within it.
bool SkipName(ByteCursor& cursor, size_t limit)
{
    for (size_t i = 0; i <= limit; ++i) {
        uint8_t byte = 0;
        if (!cursor.readU8(byte))
            return false;
        if (byte == 0)
            return true;
    }
    return false;
}

} // namespace

CabinetHeaderReader::CabinetHeaderReader(const orbica::RegularFile& file) : m_file(file) {}

Error CabinetHeaderReader::Open()
{
    uint8_t header[HEADER_SIZE];
    if (m_file.readAt(0, header, sizeof(header)) != static_cast<int64_t>(sizeof(header)) ||
        std::memcmp(header, "MSCF", 4) != 0)
        return m_error = Error(ErrorCode::NotThisFormat, "no cabinet signature");
    if (header[25] != VERSION_MAJOR)
        return m_error = Error(ErrorCode::Unsupported, "cabinet version " + std::to_string(header[25]) + "." +
                                                           std::to_string(header[24]), 25);
    const uint32_t filesOffset = orbica::LoadU32LE(header + 16);
    m_folderCount = orbica::LoadU16LE(header + 26);
    m_fileCount = orbica::LoadU16LE(header + 28);
    m_flags = orbica::LoadU16LE(header + 30);

    // The variable part of the header and the folder table, read in one go
    // (bounded: 64 KiB of reserve, four names and 65535 folders of 263 bytes).
    const uint64_t variableLimit = RESERVE_FIELDS_SIZE + MAX_HEADER_RESERVE + 4 * (MAX_SET_NAME_BYTES + 1) +
                                   uint64_t(m_folderCount) * (FOLDER_SIZE + 255);
    std::vector<uint8_t> bytes;
    if (Error error = m_file.readRange(HEADER_SIZE, variableLimit, bytes, variableLimit))
        return m_error = error;
    ByteCursor cursor(bytes.data(), bytes.size());
    size_t folderReserve = 0;
    if (m_flags & FLAG_RESERVE_PRESENT) {
        const uint16_t headerReserve = cursor.u16le();
        folderReserve = cursor.u8();
        cursor.u8(); // per-data-block reserve, not needed for the directory
        if (headerReserve > MAX_HEADER_RESERVE)
            return m_error = Error(ErrorCode::Corrupt, "header reserve larger than 60000 bytes", HEADER_SIZE);
        cursor.skip(headerReserve);
    }
    const int names = ((m_flags & FLAG_PREVIOUS_CABINET) ? 2 : 0) + ((m_flags & FLAG_NEXT_CABINET) ? 2 : 0);
    for (int i = 0; i < names && !cursor.failed(); ++i) {
        if (!SkipName(cursor, MAX_SET_NAME_BYTES) && !cursor.failed())
            return m_error = Error(ErrorCode::Corrupt, "cabinet set name without its end",
                                   static_cast<int64_t>(HEADER_SIZE + cursor.position()));
    }
    if (cursor.failed() || !cursor.skip(size_t(m_folderCount) * (FOLDER_SIZE + folderReserve)))
        return m_error = Error(ErrorCode::Truncated, "cabinet header or folder table cut short", HEADER_SIZE);
    if (m_fileCount > 0 && m_folderCount == 0)
        return m_error = Error(ErrorCode::Corrupt, "files but no folder", 26);
    if (filesOffset > m_file.size())
        return m_error = Error(ErrorCode::Corrupt, "file table beyond the end of the cabinet", 16);
    m_position = filesOffset;
    return m_error = Error();
}

bool CabinetHeaderReader::ReadNextFile(CabinetFile& file)
{
    if (!m_error.ok() || m_filesRead >= m_fileCount)
        return false;
    const int64_t at = static_cast<int64_t>(m_position);
    std::vector<uint8_t> bytes;
    constexpr uint64_t entryLimit = FILE_FIXED_SIZE + MAX_NAME_BYTES + 1;
    if (Error error = m_file.readRange(m_position, entryLimit, bytes, entryLimit)) {
        m_error = error;
        return false;
    }
    if (bytes.size() < FILE_FIXED_SIZE + 1) {
        m_error = Error(ErrorCode::Truncated, "file entry cut short", at);
        return false;
    }
    const uint8_t* entry = bytes.data();
    const auto nameBegin = bytes.begin() + FILE_FIXED_SIZE;
    const auto zero = std::find(nameBegin, bytes.end(), 0);
    if (zero == bytes.end()) {
        m_error = Error(bytes.size() < entryLimit ? ErrorCode::Truncated : ErrorCode::Corrupt,
                        "file name without its end", at);
        return false;
    }
    file = CabinetFile();
    file.size = orbica::LoadU32LE(entry);
    file.folder = orbica::LoadU16LE(entry + 8);
    file.dosDate = orbica::LoadU16LE(entry + 10);
    file.dosTime = orbica::LoadU16LE(entry + 12);
    file.attributes = orbica::LoadU16LE(entry + 14);
    if (file.folder >= m_folderCount && file.folder < FOLDER_CONTINUED_FROM_PREVIOUS) {
        m_error = Error(ErrorCode::Corrupt, "file in folder " + std::to_string(file.folder) + " of " +
                                                std::to_string(m_folderCount), at);
        return false;
    }
    file.notification = file.folder == FOLDER_CONTINUED_FROM_PREVIOUS || file.folder == FOLDER_CONTINUED_BOTH
                            ? CabinetFile::Notification::PartialFile
                            : CabinetFile::Notification::CopyFile;
    const std::string_view name(reinterpret_cast<const char*>(&*nameBegin), static_cast<size_t>(zero - nameBegin));
    file.name = (file.attributes & NAME_IS_UTF8) ? orbica::text::SanitizeUtf8(name) : CExtract::ConvertA2W(name);
    m_position += FILE_FIXED_SIZE + name.size() + 1;
    ++m_filesRead;
    return true;
}
