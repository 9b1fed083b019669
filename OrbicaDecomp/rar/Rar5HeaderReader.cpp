#include "OrbicaDecomp/rar/Rar5HeaderReader.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/RegularFile.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <zlib.h>

using orbica::ByteCursor;
using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr uint64_t TYPE_MAIN = 1;
constexpr uint64_t TYPE_FILE = 2;
constexpr uint64_t TYPE_SERVICE = 3;
constexpr uint64_t TYPE_ENCRYPTION = 4;
constexpr uint64_t TYPE_END = 5;

constexpr uint64_t HEADER_HAS_EXTRA = 0x1;
constexpr uint64_t HEADER_HAS_DATA = 0x2;
constexpr uint64_t HEADER_CONTINUED_FROM_PREVIOUS = 0x8;

constexpr uint64_t FILE_DIRECTORY = 0x1;
constexpr uint64_t FILE_HAS_MTIME = 0x2;
constexpr uint64_t FILE_HAS_CRC = 0x4;

constexpr uint64_t EXTRA_ENCRYPTION = 1;
constexpr uint64_t EXTRA_TIME = 3;
constexpr uint64_t TIME_UNIX_FORMAT = 0x1;
constexpr uint64_t TIME_HAS_MTIME = 0x2;

constexpr size_t SIGNATURE_SIZE = 8;
constexpr size_t SMALLEST_HEADER = 7; // CRC, and one byte each for size, type and flags
constexpr size_t LONGEST_VINT = 10;
constexpr size_t MAX_COMMENT_BYTES = 64 * 1024;
constexpr int64_t FILETIME_UNIX_EPOCH_SECONDS = 11644473600LL;
constexpr uint64_t FILETIME_TICKS_PER_SECOND = 10'000'000;

// Makes the cursor's sticky failure flag reflect a value we refuse.
void MarkFailed(ByteCursor& cursor) { cursor.seek(cursor.size() + 1); }

} // namespace

bool Rar5HeaderReader::ReadVint(ByteCursor& cursor, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < LONGEST_VINT; ++i) {
        uint8_t byte = 0;
        if (!cursor.readU8(byte))
            return false;
        const uint64_t bits = byte & 0x7F;
        if (i == LONGEST_VINT - 1 && bits > 1) { // beyond 64 bits
            MarkFailed(cursor);
            return false;
        }
        value |= bits << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    MarkFailed(cursor); // an eleventh byte would follow
    return false;
}

Rar5HeaderReader::Rar5HeaderReader(const orbica::RegularFile& file, uint64_t signatureOffset)
    : m_file(file), m_position(signatureOffset + SIGNATURE_SIZE)
{
}

RarReadStatus Rar5HeaderReader::Fail(Error error)
{
    m_error = std::move(error);
    m_finished = true;
    m_failed = true;
    return RarReadStatus::Failed;
}

RarReadStatus Rar5HeaderReader::ReadHeader(Header& header)
{
    const uint64_t fileSize = m_file.size();
    if (m_position >= fileSize || fileSize - m_position < SMALLEST_HEADER)
        return RarReadStatus::End;
    const int64_t at = static_cast<int64_t>(m_position);

    std::vector<uint8_t> prefix;
    if (Error error = m_file.readRange(m_position, 4 + LONGEST_VINT, prefix, 4 + LONGEST_VINT))
        return Fail(error);
    ByteCursor sizeCursor(prefix.data(), prefix.size());
    uint64_t headerSize = 0;
    if (!sizeCursor.skip(4) || !ReadVint(sizeCursor, headerSize))
        return Fail(Error(ErrorCode::Corrupt, "header size is not a valid number", at));
    if (headerSize == 0 || headerSize > MAX_HEADER_SIZE)
        return Fail(Error(ErrorCode::Corrupt, "header size out of range", at));
    const size_t sizeFieldEnd = sizeCursor.position();
    const uint64_t total = sizeFieldEnd + headerSize;

    std::vector<uint8_t> bytes;
    if (Error error = m_file.readRange(m_position, total, bytes, MAX_HEADER_SIZE + 4 + LONGEST_VINT))
        return Fail(error);
    if (bytes.size() < total)
        return Fail(Error(ErrorCode::Truncated, "header runs past the end of the file", at));
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, bytes.data() + 4, static_cast<uInt>(total - 4)));
    if (crc != orbica::LoadU32LE(bytes.data()))
        return Fail(Error(ErrorCode::Corrupt, "header CRC mismatch", at));

    header.start = m_position;
    header.end = m_position + total;
    header.body.assign(bytes.begin() + static_cast<ptrdiff_t>(sizeFieldEnd), bytes.end());
    ByteCursor fields(header.body.data(), header.body.size());
    uint64_t extraSize = 0;
    header.dataSize = 0;
    bool ok = ReadVint(fields, header.type) && ReadVint(fields, header.flags);
    if (ok && (header.flags & HEADER_HAS_EXTRA))
        ok = ReadVint(fields, extraSize);
    if (ok && (header.flags & HEADER_HAS_DATA))
        ok = ReadVint(fields, header.dataSize);
    if (!ok)
        return Fail(Error(ErrorCode::Corrupt, "header shorter than its fixed part", at));
    if (extraSize > fields.remaining())
        return Fail(Error(ErrorCode::Corrupt, "extra area larger than its header", at));
    header.fieldsOffset = fields.position();
    header.extraOffset = header.body.size() - static_cast<size_t>(extraSize);
    return RarReadStatus::Entry;
}

void Rar5HeaderReader::Advance(const Header& header)
{
    const uint64_t fileSize = m_file.size();
    if (header.end > fileSize || header.dataSize > fileSize - header.end)
        m_position = fileSize; // data cut short: nothing follows
    else
        m_position = header.end + header.dataSize;
}

bool Rar5HeaderReader::ParseFileFields(const Header& header, FileFields& out, Error& error) const
{
    const int64_t at = static_cast<int64_t>(header.start);
    ByteCursor fields(header.body.data() + header.fieldsOffset, header.extraOffset - header.fieldsOffset);
    uint64_t nameLength = 0;
    bool ok = ReadVint(fields, out.fileFlags) && ReadVint(fields, out.unpackedSize) &&
              ReadVint(fields, out.attributes);
    if (ok && (out.fileFlags & FILE_HAS_MTIME))
        out.mtime = fields.u32le();
    if (ok && (out.fileFlags & FILE_HAS_CRC))
        out.crc = fields.u32le();
    ok = ok && !fields.failed() && ReadVint(fields, out.compression) && ReadVint(fields, out.hostOs) &&
         ReadVint(fields, nameLength);
    if (!ok) {
        error = Error(ErrorCode::Corrupt, "file header shorter than its fixed part", at);
        return false;
    }
    if (nameLength > fields.remaining()) {
        error = Error(ErrorCode::Corrupt, "file name runs past its header", at);
        return false;
    }
    out.name = std::string(fields.readView(static_cast<size_t>(nameLength)));

    ByteCursor extra(header.body.data() + header.extraOffset, header.body.size() - header.extraOffset);
    while (!extra.atEnd()) {
        uint64_t recordSize = 0;
        if (!ReadVint(extra, recordSize) || recordSize == 0 || recordSize > extra.remaining()) {
            error = Error(ErrorCode::Corrupt, "extra record runs past the extra area", at);
            return false;
        }
        ByteCursor record = extra.sub(static_cast<size_t>(recordSize));
        uint64_t type = 0;
        if (!ReadVint(record, type))
            continue;
        if (type == EXTRA_ENCRYPTION) {
            out.encrypted = true;
        } else if (type == EXTRA_TIME) {
            uint64_t timeFlags = 0;
            if (!ReadVint(record, timeFlags) || !(timeFlags & TIME_HAS_MTIME))
                continue;
            if (timeFlags & TIME_UNIX_FORMAT) {
                uint32_t unixTime = 0;
                if (record.readU32LE(unixTime))
                    out.mtime = unixTime;
            } else {
                uint64_t fileTime = 0;
                if (record.readU64LE(fileTime))
                    out.mtime = static_cast<int64_t>(fileTime / FILETIME_TICKS_PER_SECOND) - FILETIME_UNIX_EPOCH_SECONDS;
            }
        }
    }
    return true;
}

bool Rar5HeaderReader::ReadStoredComment(const Header& header, std::string& comment)
{
    FileFields fields;
    Error error;
    if (header.type != TYPE_SERVICE || !ParseFileFields(header, fields, error) || fields.name != "CMT")
        return false;
    const uint64_t method = (fields.compression >> 7) & 0x7;
    if (method != 0 || fields.encrypted)
        return true; // there is a comment, but packed or encrypted
    std::vector<uint8_t> data;
    if (m_file.readRange(header.end, std::min<uint64_t>(header.dataSize, MAX_COMMENT_BYTES), data, MAX_COMMENT_BYTES))
        return true;
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    comment = orbica::text::SanitizeUtf8(text);
    return true;
}

Error Rar5HeaderReader::ReadMainHeader(std::string& comment)
{
    comment.clear();
    Header header;
    const RarReadStatus status = ReadHeader(header);
    if (status == RarReadStatus::Failed)
        return m_error;
    if (status == RarReadStatus::End)
        Fail(Error(ErrorCode::Corrupt, "main header missing after the signature", static_cast<int64_t>(m_position)));
    else if (header.type == TYPE_ENCRYPTION)
        Fail(Error(ErrorCode::Unsupported, "the archive's headers are encrypted", static_cast<int64_t>(header.start)));
    else if (header.type != TYPE_MAIN)
        Fail(Error(ErrorCode::Corrupt, "main header missing after the signature", static_cast<int64_t>(header.start)));
    if (m_failed)
        return m_error;
    Advance(header);

    const uint64_t next = m_position;
    Header commentHeader;
    if (ReadHeader(commentHeader) == RarReadStatus::Entry && ReadStoredComment(commentHeader, comment)) {
        Advance(commentHeader);
        return Error();
    }
    // Not a comment: the walk reads that header again (and meets any fault again).
    m_position = next;
    m_finished = false;
    m_failed = false;
    m_error = Error();
    return Error();
}

RarReadStatus Rar5HeaderReader::ReadNext(RarEntry& entry)
{
    if (m_finished)
        return m_failed ? RarReadStatus::Failed : RarReadStatus::End;
    for (;;) {
        Header header;
        const RarReadStatus status = ReadHeader(header);
        if (status == RarReadStatus::Failed)
            return status;
        if (status == RarReadStatus::End || header.type == TYPE_END) {
            m_finished = true;
            return RarReadStatus::End;
        }
        if (header.type == TYPE_ENCRYPTION)
            return Fail(Error(ErrorCode::Unsupported, "the archive's headers are encrypted",
                              static_cast<int64_t>(header.start)));
        Advance(header);
        if (header.type != TYPE_FILE)
            continue;
        FileFields fields;
        Error error;
        if (!ParseFileFields(header, fields, error))
            return Fail(std::move(error));
        if (header.flags & HEADER_CONTINUED_FROM_PREVIOUS)
            continue;
        entry = RarEntry();
        entry.name = orbica::text::SanitizeUtf8(fields.name);
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        entry.size = fields.unpackedSize;
        entry.packedSize = header.dataSize;
        entry.unixTime = fields.mtime;
        entry.attributes = static_cast<uint32_t>(fields.attributes);
        entry.crc = fields.crc;
        entry.hostOs = static_cast<uint8_t>(fields.hostOs);
        entry.directory = (fields.fileFlags & FILE_DIRECTORY) != 0;
        return RarReadStatus::Entry;
    }
}
