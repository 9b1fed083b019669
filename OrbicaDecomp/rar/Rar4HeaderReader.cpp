#include "OrbicaDecomp/rar/Rar4HeaderReader.h"

#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/rar/RarUnicodeName.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_MAIN = 0x73;
constexpr uint8_t TYPE_FILE = 0x74;
constexpr uint8_t TYPE_COMMENT = 0x75;
constexpr uint8_t TYPE_SUB = 0x7A;
constexpr uint8_t TYPE_END = 0x7B;

constexpr uint16_t LONG_BLOCK = 0x8000;
constexpr uint16_t MHD_COMMENT = 0x0002;
constexpr uint16_t MHD_PASSWORD = 0x0080;
constexpr uint16_t LHD_SPLIT_BEFORE = 0x0001;
constexpr uint16_t LHD_PASSWORD = 0x0004;
constexpr uint16_t LHD_COMMENT = 0x0008;
constexpr uint16_t LHD_WINDOW_MASK = 0x00E0;
constexpr uint16_t LHD_DIRECTORY = 0x00E0;
constexpr uint16_t LHD_LARGE = 0x0100;
constexpr uint16_t LHD_UNICODE = 0x0200;
constexpr uint32_t SUB_COMMENT_UNICODE = 0x0001; // sub-block flags (in ATTR) of "CMT"

constexpr size_t SHORT_BLOCK_SIZE = 7;
constexpr size_t LONG_BLOCK_SIZE = 11;
constexpr size_t MAIN_HEADER_SIZE = 13;
constexpr size_t COMMENT_HEADER_SIZE = 13;
constexpr size_t FILE_HEADER_SIZE = 32;
constexpr size_t LARGE_FILE_HEADER_SIZE = 40;

constexpr uint8_t METHOD_STORED = 0x30;
constexpr uint8_t HOST_MSDOS = 0, HOST_OS2 = 1, HOST_WIN32 = 2, HOST_UNIX = 3, HOST_BEOS = 5;

constexpr size_t MAX_COMMENT_BYTES = 64 * 1024;

// Main header (0x73):
//   7  2  reserved
//   9  4  reserved
//   13 .. embedded comment block (0x75) when MHD_COMMENT
//
// File header (0x74) and sub-block (0x7A):
//   7  4  PACK_SIZE (low 32 bits)
//   11 4  UNP_SIZE (low 32 bits)
//   15 1  HOST_OS
//   16 4  FILE_CRC
//   20 4  FTIME, MS-DOS date and time
//   24 1  UNP_VER
//   25 1  METHOD, 0x30 stored
//   26 2  NAME_SIZE
//   28 4  ATTR (sub-blocks: sub-block flags)
//   32 4  HIGH_PACK_SIZE when LHD_LARGE
//   36 4  HIGH_UNP_SIZE when LHD_LARGE
//   32/40 NAME_SIZE bytes of name
//
// Comment block (0x75), standalone or embedded in the main header:
//   7  2  UNP_SIZE
//   9  1  UNP_VER
//   10 1  METHOD, 0x30 stored
//   11 2  COMM_CRC
//   13 .. comment data up to HEAD_SIZE

uint16_t HeaderCrc(const uint8_t* header, size_t end)
{
    return static_cast<uint16_t>(crc32(0L, header + 2, static_cast<uInt>(end - 2)) & 0xFFFF);
}

std::string NarrowText(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    return CExtract::ConvertA2W(bytes);
}

// The text of a comment block (0x75) that starts at header[offset], or
// nothing when it is packed or damaged.
bool StoredCommentBlockText(const std::vector<uint8_t>& header, size_t offset, std::string& comment)
{
    if (header.size() - offset < COMMENT_HEADER_SIZE)
        return false;
    const uint8_t* block = header.data() + offset;
    const size_t blockSize = std::min<size_t>(orbica::LoadU16LE(block + 5), header.size() - offset);
    if (block[2] != TYPE_COMMENT || blockSize < COMMENT_HEADER_SIZE || block[10] != METHOD_STORED)
        return false;
    const size_t textSize = std::min<size_t>({orbica::LoadU16LE(block + 7), blockSize - COMMENT_HEADER_SIZE,
                                              MAX_COMMENT_BYTES});
    comment = NarrowText(std::string_view(reinterpret_cast<const char*>(block + COMMENT_HEADER_SIZE), textSize));
    return true;
}

} // namespace

Rar4HeaderReader::Rar4HeaderReader(const orbica::RegularFile& file, uint64_t markerOffset)
    : m_file(file), m_position(markerOffset + SHORT_BLOCK_SIZE)
{
}

RarReadStatus Rar4HeaderReader::Fail(Error error)
{
    m_error = std::move(error);
    m_finished = true;
    m_failed = true;
    return RarReadStatus::Failed;
}

RarReadStatus Rar4HeaderReader::ReadBlock(Block& block)
{
    const uint64_t fileSize = m_file.size();
    if (m_position >= fileSize || fileSize - m_position < SHORT_BLOCK_SIZE)
        return RarReadStatus::End;
    const int64_t at = static_cast<int64_t>(m_position);
    uint8_t base[SHORT_BLOCK_SIZE];
    Error error;
    if (m_file.readAt(m_position, base, sizeof(base), &error) != static_cast<int64_t>(sizeof(base)))
        return Fail(error ? error : Error(ErrorCode::Truncated, "block header cut short", at));

    const uint16_t headSize = orbica::LoadU16LE(base + 5);
    if (headSize < SHORT_BLOCK_SIZE)
        return Fail(Error(ErrorCode::Corrupt, "block header shorter than its fixed part", at));
    block.start = m_position;
    block.type = base[2];
    block.flags = orbica::LoadU16LE(base + 3);
    if (Error readError = m_file.readRange(m_position, headSize, block.header, headSize))
        return Fail(readError);
    if (block.header.size() < headSize)
        return Fail(Error(ErrorCode::Truncated, "block header runs past the end of the file", at));

    size_t fixedSize = (block.flags & LONG_BLOCK) ? LONG_BLOCK_SIZE : SHORT_BLOCK_SIZE;
    const bool fileLike = block.type == TYPE_FILE || block.type == TYPE_SUB;
    if (block.type == TYPE_MAIN)
        fixedSize = MAIN_HEADER_SIZE;
    else if (block.type == TYPE_COMMENT)
        fixedSize = COMMENT_HEADER_SIZE;
    else if (fileLike)
        fixedSize = (block.flags & LHD_LARGE) ? LARGE_FILE_HEADER_SIZE : FILE_HEADER_SIZE;
    if (headSize < fixedSize)
        return Fail(Error(ErrorCode::Corrupt, "header shorter than its fixed part", at));

    const uint8_t* header = block.header.data();
    const uint16_t storedCrc = orbica::LoadU16LE(header);
    if (HeaderCrc(header, headSize) != storedCrc) {
        // Headers that embed an old-style comment check only the part before it.
        size_t checkedEnd = 0;
        if (block.type == TYPE_MAIN && (block.flags & MHD_COMMENT))
            checkedEnd = MAIN_HEADER_SIZE;
        else if (block.type == TYPE_FILE && (block.flags & LHD_COMMENT))
            checkedEnd = std::min<size_t>(headSize, fixedSize + orbica::LoadU16LE(header + 26));
        if (checkedEnd == 0 || HeaderCrc(header, checkedEnd) != storedCrc)
            return Fail(Error(ErrorCode::Corrupt, "header CRC mismatch", at));
    }

    block.dataSize = 0;
    if (fileLike) {
        block.dataSize = orbica::LoadU32LE(header + 7);
        if (block.flags & LHD_LARGE)
            block.dataSize |= static_cast<uint64_t>(orbica::LoadU32LE(header + 32)) << 32;
    } else if (block.flags & LONG_BLOCK) {
        block.dataSize = orbica::LoadU32LE(header + 7);
    }
    return RarReadStatus::Entry;
}

void Rar4HeaderReader::Advance(const Block& block)
{
    const uint64_t fileSize = m_file.size();
    const uint64_t headerEnd = block.start + block.header.size();
    if (headerEnd > fileSize || block.dataSize > fileSize - headerEnd)
        m_position = fileSize; // data cut short: nothing follows
    else
        m_position = headerEnd + block.dataSize;
}

bool Rar4HeaderReader::ReadStoredComment(const Block& block, std::string& comment)
{
    if (block.type == TYPE_COMMENT)
        return StoredCommentBlockText(block.header, 0, comment);
    if (block.type != TYPE_SUB)
        return false;
    const uint8_t* header = block.header.data();
    const size_t nameOffset = (block.flags & LHD_LARGE) ? LARGE_FILE_HEADER_SIZE : FILE_HEADER_SIZE;
    const uint16_t nameSize = orbica::LoadU16LE(header + 26);
    if (nameSize != 3 || block.header.size() - nameOffset < 3 || std::memcmp(header + nameOffset, "CMT", 3) != 0)
        return false;
    if (header[25] != METHOD_STORED || (block.flags & LHD_PASSWORD))
        return true; // a packed or encrypted comment: there is one, but we cannot show it
    std::vector<uint8_t> data;
    const uint64_t dataStart = block.start + block.header.size();
    if (m_file.readRange(dataStart, std::min<uint64_t>(block.dataSize, MAX_COMMENT_BYTES), data, MAX_COMMENT_BYTES))
        return true;
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (orbica::LoadU32LE(header + 28) & SUB_COMMENT_UNICODE)
        comment = orbica::text::Utf16BytesToUtf8(bytes, orbica::text::ByteOrder::LittleEndian, true);
    else
        comment = NarrowText(bytes);
    return true;
}

Error Rar4HeaderReader::ReadMainHeader(std::string& comment)
{
    comment.clear();
    Block block;
    const RarReadStatus status = ReadBlock(block);
    if (status == RarReadStatus::Failed)
        return m_error;
    if (status == RarReadStatus::End || block.type != TYPE_MAIN) {
        Fail(Error(ErrorCode::Corrupt, "main header missing after the marker", static_cast<int64_t>(m_position)));
        return m_error;
    }
    if (block.flags & MHD_COMMENT)
        StoredCommentBlockText(block.header, MAIN_HEADER_SIZE, comment);
    m_headersEncrypted = (block.flags & MHD_PASSWORD) != 0;
    Advance(block);
    if (m_headersEncrypted || !comment.empty())
        return Error();

    // RAR 2.9 and later keep the archive comment in a block of its own right
    // after the main header.
    const uint64_t next = m_position;
    Block commentBlock;
    if (ReadBlock(commentBlock) == RarReadStatus::Entry && ReadStoredComment(commentBlock, comment)) {
        Advance(commentBlock);
        return Error();
    }
    // Not a comment: the walk reads that block again (and meets any fault again).
    m_position = next;
    m_finished = false;
    m_failed = false;
    m_error = Error();
    return Error();
}

bool Rar4HeaderReader::ParseFileHeader(const Block& block, RarEntry& entry, Error& error) const
{
    const uint8_t* header = block.header.data();
    const size_t nameOffset = (block.flags & LHD_LARGE) ? LARGE_FILE_HEADER_SIZE : FILE_HEADER_SIZE;
    const uint16_t nameSize = orbica::LoadU16LE(header + 26);
    if (nameSize > block.header.size() - nameOffset) {
        error = Error(ErrorCode::Corrupt, "file name runs past its header", static_cast<int64_t>(block.start));
        return false;
    }
    const std::string_view field(reinterpret_cast<const char*>(header + nameOffset), nameSize);

    entry = RarEntry();
    entry.hostOs = header[15];
    entry.name = (block.flags & LHD_UNICODE) ? DecodeRarUnicodeName(field) : NarrowText(field);
    if (entry.hostOs == HOST_UNIX || entry.hostOs == HOST_BEOS)
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
    entry.packedSize = block.dataSize;
    entry.size = orbica::LoadU32LE(header + 11);
    if (block.flags & LHD_LARGE)
        entry.size |= static_cast<uint64_t>(orbica::LoadU32LE(header + 36)) << 32;
    entry.crc = orbica::LoadU32LE(header + 16);
    entry.dosTime = orbica::LoadU32LE(header + 20);
    entry.attributes = orbica::LoadU32LE(header + 28);
    // The folder flag is the dictionary field's all-ones value; attribute
    // 0x10 means a folder only where the attributes are DOS ones (on Unix
    // it is a permission bit: mode 0664 has it).
    const bool dosAttributes =
        entry.hostOs == HOST_MSDOS || entry.hostOs == HOST_OS2 || entry.hostOs == HOST_WIN32;
    entry.directory = (block.flags & LHD_WINDOW_MASK) == LHD_DIRECTORY || (dosAttributes && (entry.attributes & 0x10));
    return true;
}

RarReadStatus Rar4HeaderReader::ReadNext(RarEntry& entry)
{
    if (m_finished)
        return m_failed ? RarReadStatus::Failed : RarReadStatus::End;
    if (m_headersEncrypted)
        return Fail(Error(ErrorCode::Unsupported, "the archive's headers are encrypted",
                          static_cast<int64_t>(m_position)));
    for (;;) {
        Block block;
        const RarReadStatus status = ReadBlock(block);
        if (status == RarReadStatus::Failed)
            return status;
        if (status == RarReadStatus::End || block.type == TYPE_END) {
            m_finished = true;
            return RarReadStatus::End;
        }
        Advance(block);
        if (block.type != TYPE_FILE)
            continue;
        Error error;
        if (!ParseFileHeader(block, entry, error))
            return Fail(std::move(error));
        if (block.flags & LHD_SPLIT_BEFORE)
            continue;
        return RarReadStatus::Entry;
    }
}
