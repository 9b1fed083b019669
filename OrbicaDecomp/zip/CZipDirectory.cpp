#include "OrbicaDecomp/zip/CZipDirectory.h"

#include "OrbicaDecomp/ArchiveTime.h"
#include "OrbicaDecomp/CExtract.h"
#include "platform/core/ByteCursor.h"
#include "platform/core/CallFromC.h"
#include "platform/text/Utf8.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using orbica::Error;
using orbica::ErrorCode;

namespace {

// minizip reads through these callbacks; the stream is a cursor over the
// RegularFile that CZipDirectory owns. minizip reads its headers a byte at
// a time, so reads are served from a read-ahead block.
struct FileCursor {
    static constexpr size_t BLOCK_SIZE = 64 * 1024;

    orbica::RegularFile file;
    uint64_t position = 0;      // next byte minizip reads
    bool failed = false;        // a read hit an I/O error
    std::vector<uint8_t> block; // bytes [blockStart, blockStart + block.size()) of the file
    uint64_t blockStart = 0;
    uint64_t lastSeekSet = UINT64_MAX; // where minizip last jumped to (it jumps to each central record)
};

voidpf OpenCallback(voidpf opaque, const void* /*filename*/, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return opaque;
}

uLong ReadFromCursor(voidpf stream, void* buffer, uLong size)
{
    auto* cursor = static_cast<FileCursor*>(stream);
    auto* out = static_cast<uint8_t*>(buffer);
    if (size == 1 && cursor->position - cursor->blockStart < cursor->block.size() &&
        cursor->position >= cursor->blockStart) {
        *out = cursor->block[static_cast<size_t>(cursor->position++ - cursor->blockStart)];
        return 1;
    }
    uLong done = 0;
    while (done < size) {
        const uint64_t position = cursor->position;
        if (position >= cursor->blockStart && position - cursor->blockStart < cursor->block.size()) {
            const size_t offset = static_cast<size_t>(position - cursor->blockStart);
            const size_t count = std::min<size_t>(size - done, cursor->block.size() - offset);
            std::memcpy(out + done, cursor->block.data() + offset, count);
            done += static_cast<uLong>(count);
            cursor->position += count;
            continue;
        }
        if (size - done >= FileCursor::BLOCK_SIZE) {
            // Large reads go straight to the file.
            const int64_t got = cursor->file.readAt(position, out + done, size - done);
            if (got < 0)
                cursor->failed = true;
            if (got > 0) {
                done += static_cast<uLong>(got);
                cursor->position += static_cast<uint64_t>(got);
            }
            break;
        }
        cursor->block.resize(FileCursor::BLOCK_SIZE);
        const int64_t got = cursor->file.readAt(position, cursor->block.data(), FileCursor::BLOCK_SIZE);
        if (got <= 0) {
            cursor->failed = got < 0;
            cursor->block.clear();
            break;
        }
        cursor->block.resize(static_cast<size_t>(got));
        cursor->blockStart = position;
    }
    return done;
}

// minizip is C: a failure inside (the read-ahead block cannot grow) is a
// failed read, never an exception through its frames.
uLong ReadCallback(voidpf, voidpf stream, void* buffer, uLong size)
{
    const std::optional<uLong> done =
        orbica::CallFromC(std::optional<uLong>(), [&] { return std::optional<uLong>(ReadFromCursor(stream, buffer, size)); });
    if (done)
        return *done;
    static_cast<FileCursor*>(stream)->failed = true;
    return 0;
}

uLong WriteCallback(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellCallback(voidpf, voidpf stream) { return static_cast<FileCursor*>(stream)->position; }

long SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* cursor = static_cast<FileCursor*>(stream);
    const uint64_t size = cursor->file.size();
    uint64_t base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        cursor->lastSeekSet = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = cursor->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
    }
    // minizip steps back over an extra field by a "negative" unsigned offset,
    // so the offset is read as signed. A target outside the file is refused.
    const int64_t step = static_cast<int64_t>(offset);
    if (step < 0 ? static_cast<uint64_t>(-(step + 1)) + 1 > base : static_cast<uint64_t>(step) > size - std::min(base, size))
        return -1;
    cursor->position = base + static_cast<uint64_t>(step);
    return 0;
}

int CloseCallback(voidpf, voidpf) { return 0; } // the file closes with CZipDirectory

int ErrorCallback(voidpf, voidpf stream) { return static_cast<FileCursor*>(stream)->failed ? 1 : 0; }

constexpr size_t NAME_BUFFER_SIZE = 65536;    // a stored name length is 16-bit: no name is ever cut
constexpr size_t EXTRA_BUFFER_SIZE = 65536;   // likewise the extra field
constexpr size_t COMMENT_BUFFER_SIZE = 65536; // and the archive comment

// "UT" extended timestamp block of an extra field.
//   offset size meaning
//   0      2    header id 0x5455 ("UT")
//   2      2    data length
//   4      1    flags: bit 0 modification, bit 1 access, bit 2 creation time
//   5      4    each flagged time in that order, Unix seconds, little-endian
constexpr uint16_t EXTENDED_TIMESTAMP_ID = 0x5455;

// Zip64 block of an extra field: only the fields whose 32-bit (16-bit for
// the disk) counterpart in the record is all ones are present, in this order.
//   offset size meaning
//   0      2    header id 0x0001
//   2      2    data length
//   4      8    uncompressed size
//   .      8    compressed size
//   .      8    offset of the local header
//   .      4    disk of the entry
constexpr uint16_t ZIP64_ID = 0x0001;
constexpr uint32_t ZIP64_MARK = 0xFFFFFFFFu;

// NTFS block (7-Zip, WinZip): times as Windows FILETIME, UTC.
//   offset size meaning
//   0      2    header id 0x000A
//   2      2    data length
//   4      4    reserved
//   8      2    attribute tag 0x0001, then its length 2 (24)
//   12     8    modification time
//   20     8    access time
//   28     8    creation time
constexpr uint16_t NTFS_ID = 0x000A;
constexpr uint16_t NTFS_TIMES_TAG = 0x0001;
constexpr uint64_t FILETIME_TICKS_PER_SECOND = 10'000'000;
constexpr uint64_t FILETIME_UNIX_EPOCH_SECONDS = 11'644'473'600; // 1601-01-01 to 1970-01-01

// Central directory record of one entry:
//   offset size meaning
//   0      4    0x02014B50
//   4      2    version made by
//   6      2    version needed
//   8      2    flags
//   10     2    method
//   12     4    DOS time and date
//   16     4    CRC-32
//   20     4    compressed size (0xFFFFFFFF: in the zip64 block)
//   24     4    uncompressed size (likewise)
//   28     2    name length, 30 extra length, 32 comment length, ...
constexpr uint32_t CENTRAL_RECORD_SIGNATURE = 0x02014B50;
constexpr size_t CENTRAL_RECORD_SIZE = 46;
constexpr size_t CENTRAL_PACKED_SIZE_OFFSET = 20;

// The block with the given id of an extra field, as a cursor over its data;
// false when there is none.
bool FindExtraBlock(const uint8_t* extra, size_t size, uint16_t wanted, orbica::ByteCursor& out)
{
    orbica::ByteCursor cursor(extra, size);
    while (cursor.remaining() >= 4) {
        const uint16_t id = cursor.u16le();
        const uint16_t length = cursor.u16le();
        if (id == wanted) {
            out = cursor.sub(std::min<size_t>(length, cursor.remaining()));
            return true;
        }
        if (!cursor.skip(length))
            return false;
    }
    return false;
}

std::string NameToUtf8(std::string_view raw, uint16_t flags)
{
    constexpr uint16_t FLAG_UTF8 = 0x0800; // general-purpose bit 11: name and comment are UTF-8
    if (flags & FLAG_UTF8)
        return orbica::text::SanitizeUtf8(raw);
    return CExtract::ConvertA2W(raw);
}

// End-of-central-directory record:
//   offset size meaning
//   0      4    0x06054B50
//   4      2    number of this disk
//   6      2    disk of the central directory
//   8      2    entries on this disk
//   10     2    entries in total
//   12     4    size of the central directory
//   16     4    offset of the central directory
//   20     2    comment length, then the comment
constexpr uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr size_t END_RECORD_SIZE = 22;

// True when the file is nothing but an end record of an archive without
// entries (and its comment); comment receives the comment bytes.
bool ReadEmptyArchive(const orbica::RegularFile& file, std::string& comment)
{
    comment.clear();
    if (file.size() < END_RECORD_SIZE || file.size() > END_RECORD_SIZE + 0xFFFF)
        return false;
    std::vector<uint8_t> bytes;
    if (file.readRange(0, file.size(), bytes, END_RECORD_SIZE + 0xFFFF) || bytes.size() != file.size())
        return false;
    orbica::ByteCursor cursor(bytes.data(), bytes.size());
    if (cursor.u32le() != END_RECORD_SIGNATURE)
        return false;
    const uint16_t disk = cursor.u16le();
    const uint16_t centralDisk = cursor.u16le();
    const uint16_t entriesHere = cursor.u16le();
    const uint16_t entries = cursor.u16le();
    const uint32_t centralSize = cursor.u32le();
    const uint32_t centralOffset = cursor.u32le();
    const uint16_t commentLength = cursor.u16le();
    if (cursor.failed() || disk || centralDisk || entriesHere || entries || centralSize || centralOffset ||
        commentLength != cursor.remaining())
        return false;
    comment.assign(reinterpret_cast<const char*>(cursor.current()), commentLength);
    return true;
}

// The sizes of a record from its 32-bit fields and, where those are all
// ones, its zip64 block.
void ApplyRecordSizes(const uint8_t* extra, size_t extraSize, uint32_t size, uint32_t packedSize,
                      ZipEntryRecord& record)
{
    record.size = size;
    record.packedSize = packedSize;
    if (size != ZIP64_MARK && packedSize != ZIP64_MARK)
        return;
    orbica::ByteCursor zip64Block(nullptr, 0);
    if (!FindExtraBlock(extra, extraSize, ZIP64_ID, zip64Block))
        return;
    record.size = size == ZIP64_MARK ? 0 : size;
    record.packedSize = packedSize == ZIP64_MARK ? 0 : packedSize;
    CZipDirectory::ApplyZip64Sizes(extra, extraSize, size, packedSize, record.size, record.packedSize);
}

// The times of a record: its DOS time, replaced by exact times from its
// extra field. The central directory's "UT" block carries the modification
// time (the access and creation times, when the local block has them, are
// not listed). Reading the central copy keeps the walk independent of local
// headers, which differ for methods minizip does not open.
// 7-Zip and WinZip keep exact UTC times in an NTFS block instead.
void ApplyRecordTimes(const uint8_t* extra, size_t extraSize, uint32_t dosDateTime, ZipEntryRecord& record)
{
    const int64_t dosTime = ARCHIVE::TimeFromDosDateTime32(dosDateTime);
    record.modificationTime = record.accessTime = record.creationTime = dosTime;
    if (!CZipDirectory::ApplyNtfsTimes(extra, extraSize, record.modificationTime, record.accessTime,
                                       record.creationTime))
        CZipDirectory::ApplyExtendedTimestamp(extra, extraSize, record.modificationTime, record.accessTime,
                                              record.creationTime);
}

// One central record as it stands in the file (see the layout above).
struct CentralRecord {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t dosDateTime = 0;
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t external = 0;
    std::string_view name;
    const uint8_t* extra = nullptr;
    size_t extraSize = 0;
    uint64_t length = 0; // fixed part, name, extra and comment: the step to the next record
};

// Reads the central directory itself, in large blocks, once minizip has found
// it: minizip reads a record a byte at a time.
struct DirectoryWindow {
    static constexpr size_t WINDOW_SIZE = 4 * 1024 * 1024; // holds any record (at most 46 + 3 * 65535 bytes)

    std::vector<uint8_t> bytes; // bytes [start, start + bytes.size()) of the file
    uint64_t start = 0;

    // The count bytes at offset, nullptr when the file ends before them or
    // cannot be read (failed is set then).
    const uint8_t* at(FileCursor& cursor, uint64_t offset, size_t count)
    {
        if (offset >= start && offset - start <= bytes.size() && bytes.size() - (offset - start) >= count)
            return bytes.data() + (offset - start);
        const uint64_t fileSize = cursor.file.size();
        if (offset > fileSize || fileSize - offset < count)
            return nullptr;
        const size_t want = static_cast<size_t>(std::max<uint64_t>(count, std::min<uint64_t>(WINDOW_SIZE, fileSize - offset)));
        bytes.resize(want);
        const int64_t got = cursor.file.readAt(offset, bytes.data(), want);
        if (got < 0)
            cursor.failed = true;
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        start = offset;
        return bytes.size() >= count ? bytes.data() : nullptr;
    }

    // minizip walks the blocks of an extra field in the file itself and
    // refuses the record when a block steps past the end of the file; after
    // a zip64 block it goes on from the end of the values it read, not from
    // the end of the block. The same walk here refuses the same records.
    bool ExtraReadsAsMinizip(FileCursor& cursor, uint64_t position, uint16_t extraLength,
                             const CentralRecord& record, uint32_t localOffset)
    {
        uint64_t size = record.size;
        uint64_t packedSize = record.packedSize;
        uint64_t offset = localOffset;
        const uint64_t fileSize = cursor.file.size();
        for (uint32_t walked = 0; walked < extraLength;) {
            const uint8_t* header = at(cursor, position, 4);
            if (!header)
                return false;
            const uint16_t id = uint16_t(header[0] | header[1] << 8);
            const uint16_t length = uint16_t(header[2] | header[3] << 8);
            position += 4;
            if (id == ZIP64_ID) {
                for (uint64_t* value : {&size, &packedSize, &offset}) {
                    if (*value != ZIP64_MARK)
                        continue;
                    const uint8_t* bytes = at(cursor, position, 8);
                    if (!bytes)
                        return false;
                    orbica::ByteCursor field(bytes, 8);
                    *value = field.u64le();
                    position += 8;
                }
            } else {
                if (length > fileSize - std::min(position, fileSize))
                    return false;
                position += length;
            }
            walked += 4u + length;
        }
        return true;
    }

    // The record at offset; false when it is cut off or has no signature.
    // Its comment may lie past the end of the file, as minizip reads it.
    bool record(FileCursor& cursor, uint64_t offset, CentralRecord& out)
    {
        const uint8_t* fixed = at(cursor, offset, CENTRAL_RECORD_SIZE);
        if (!fixed)
            return false;
        orbica::ByteCursor fields(fixed, CENTRAL_RECORD_SIZE);
        if (fields.u32le() != CENTRAL_RECORD_SIGNATURE || !fields.skip(4))
            return false;
        out.flags = fields.u16le();
        out.method = fields.u16le();
        out.dosDateTime = fields.u32le();
        out.crc = fields.u32le();
        out.packedSize = fields.u32le();
        out.size = fields.u32le();
        const uint16_t nameLength = fields.u16le();
        const uint16_t extraLength = fields.u16le();
        const uint16_t commentLength = fields.u16le();
        fields.skip(4); // disk, internal attributes
        out.external = fields.u32le();
        const uint32_t localOffset = fields.u32le();
        const size_t wholeSize = CENTRAL_RECORD_SIZE + size_t(nameLength) + extraLength;
        if (!at(cursor, offset, wholeSize) ||
            !ExtraReadsAsMinizip(cursor, offset + CENTRAL_RECORD_SIZE + nameLength, extraLength, out, localOffset))
            return false;
        const uint8_t* whole = at(cursor, offset, wholeSize); // the check may have moved the window
        if (!whole)
            return false;
        out.name = std::string_view(reinterpret_cast<const char*>(whole) + CENTRAL_RECORD_SIZE, nameLength);
        out.extra = whole + CENTRAL_RECORD_SIZE + nameLength;
        out.extraSize = extraLength;
        out.length = CENTRAL_RECORD_SIZE + uint64_t(nameLength) + extraLength + commentLength;
        return true;
    }
};

// Reads count bytes at offset through the read-ahead block (the central
// record minizip has just read is in it) without moving minizip's position.
bool ReadThroughCache(FileCursor& cursor, uint64_t offset, uint8_t* out, size_t count)
{
    const uint64_t position = cursor.position;
    cursor.position = offset;
    const uLong got = ReadCallback(nullptr, &cursor, out, uLong(count));
    cursor.position = position;
    return got == count;
}

} // namespace

struct CZipDirectory::Reader {
    FileCursor cursor;      // the file and minizip's position in it
    unzFile handle = nullptr;
    std::vector<char> name = std::vector<char>(NAME_BUFFER_SIZE + 1);     // one entry's name
    std::vector<uint8_t> extra = std::vector<uint8_t>(EXTRA_BUFFER_SIZE); // its central extra field
    DirectoryWindow window;     // the central directory read in large blocks
    bool direct = false;        // the walk reads records from window, not through minizip
    uint64_t recordOffset = 0;  // with direct: where the record of the current entry starts
};

CZipDirectory::CZipDirectory() = default;

CZipDirectory::~CZipDirectory() { Close(); }

int CZipDirectory::Open(const std::string& path)
{
    Close();
    m_error = Error();
    auto reader = std::make_unique<Reader>();
    m_error = reader->cursor.file.open(path);
    if (m_error)
        return ZIP_CORRUPT;

    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenCallback;
    functions.zread_file = ReadCallback;
    functions.zwrite_file = WriteCallback;
    functions.ztell64_file = TellCallback;
    functions.zseek64_file = SeekCallback;
    functions.zclose_file = CloseCallback;
    functions.zerror_file = ErrorCallback;
    functions.opaque = &reader->cursor;
    reader->handle = unzOpen2_64(path.c_str(), &functions);
    if (!reader->handle) {
        // minizip takes an end record at offset 0 for a missing one, so an
        // archive without entries is recognised here.
        if (ReadEmptyArchive(reader->cursor.file, m_emptyComment)) {
            m_count = 0;
            m_reader = std::move(reader);
            return ZIP_OK;
        }
        m_error = Error(ErrorCode::NotThisFormat, "no zip end-of-central-directory record");
        return ZIP_CORRUPT;
    }
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(reader->handle, &info) != UNZ_OK) {
        unzClose(reader->handle);
        m_error = Error(ErrorCode::Corrupt, "zip global information unreadable");
        return ZIP_CORRUPT;
    }
    // A count beyond what the file can hold (a zip64 end record claiming
    // 2^64 - 1 entries) is walked like any other: the walk stops, as damaged,
    // at the first record that is not there.
    m_count = static_cast<int64_t>(std::min<uint64_t>(info.number_entry, INT64_MAX));
    m_impossibleCount = info.number_entry > reader->cursor.file.size() / CENTRAL_RECORD_SIZE ? info.number_entry : 0;
    m_reader = std::move(reader);
    return ZIP_OK;
}

int CZipDirectory::Close()
{
    if (m_reader && m_reader->handle)
        unzClose(m_reader->handle);
    m_reader.reset();
    m_count = 0;
    m_impossibleCount = 0;
    m_current = -1;
    m_cachedIndex = -1;
    return ZIP_OK;
}

bool CZipDirectory::GetComment(std::string& out)
{
    out.clear();
    if (!m_reader)
        return false;
    if (!m_reader->handle) {
        out = CExtract::ConvertA2W(m_emptyComment);
        return !out.empty();
    }
    std::vector<char> buffer(COMMENT_BUFFER_SIZE + 1, '\0');
    const int got = unzGetGlobalComment(m_reader->handle, buffer.data(), COMMENT_BUFFER_SIZE);
    if (got <= 0)
        return false;
    // The comment has no flag of its own; archivers write it in the same way as
    // names without the UTF-8 flag.
    out = CExtract::ConvertA2W(std::string_view(buffer.data(), static_cast<size_t>(got)));
    return !out.empty();
}

uint32_t CZipDirectory::AttributesFromExternal(uint32_t external)
{
    constexpr uint32_t UNIX_DIRECTORY = 1u << 30;     // S_IFDIR in the high half
    constexpr uint32_t UNIX_OWNER_WRITE = 1u << 23;   // S_IWUSR in the high half
    uint32_t attributes = 0x80; // normal
    if ((external & UNIX_DIRECTORY) || (external & 0x10))
        attributes = 0x90; // normal and directory
    if (external & 0x20)
        attributes |= 0x20; // archive
    if (external & 0x02)
        attributes |= 0x02; // hidden
    if (!(external & UNIX_OWNER_WRITE) || (external & 0x01))
        attributes |= 0x01; // read-only
    if (external & 0x04)
        attributes |= 0x04; // system
    return attributes;
}

void CZipDirectory::ApplyExtendedTimestamp(const uint8_t* extra, size_t size, int64_t& modification,
                                           int64_t& access, int64_t& creation)
{
    orbica::ByteCursor cursor(extra, size);
    while (cursor.remaining() > 4) {
        const uint16_t id = cursor.u16le();
        const uint16_t length = cursor.u16le();
        if (id != EXTENDED_TIMESTAMP_ID) {
            if (!cursor.skip(length))
                return;
            continue;
        }
        // Only the bytes of this block count, and only times that lie inside it.
        orbica::ByteCursor block = cursor.sub(std::min<size_t>(length, cursor.remaining()));
        uint8_t flags = 0;
        if (!block.readU8(flags))
            return;
        int64_t* targets[3] = {&modification, &access, &creation};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit)))
                continue;
            uint32_t value = 0;
            if (!block.readU32LE(value))
                return;
            *targets[bit] = ARCHIVE::TimeFromUtcFieldsReadAsLocal(static_cast<int32_t>(value));
        }
        return;
    }
}

bool CZipDirectory::ApplyNtfsTimes(const uint8_t* extra, size_t size, int64_t& modification, int64_t& access,
                                   int64_t& creation)
{
    orbica::ByteCursor block(nullptr, 0);
    if (!FindExtraBlock(extra, size, NTFS_ID, block) || !block.skip(4))
        return false;
    while (block.remaining() >= 4) {
        const uint16_t tag = block.u16le();
        const uint16_t length = block.u16le();
        if (tag != NTFS_TIMES_TAG) {
            if (!block.skip(length))
                return false;
            continue;
        }
        uint64_t times[3] = {};
        if (length < sizeof times || !block.readU64LE(times[0]) || !block.readU64LE(times[1]) ||
            !block.readU64LE(times[2]))
            return false;
        int64_t* targets[3] = {&modification, &access, &creation};
        for (int i = 0; i < 3; ++i) {
            if (times[i] == 0)
                continue; // not recorded
            const uint64_t seconds = times[i] / FILETIME_TICKS_PER_SECOND;
            *targets[i] = seconds < FILETIME_UNIX_EPOCH_SECONDS
                              ? -1
                              : ARCHIVE::TimeFromUtcFieldsReadAsLocal(int64_t(seconds - FILETIME_UNIX_EPOCH_SECONDS));
        }
        return true;
    }
    return false;
}

void CZipDirectory::ApplyZip64Sizes(const uint8_t* extra, size_t size, uint32_t centralSize,
                                    uint32_t centralPackedSize, int64_t& sizeOut, int64_t& packedSizeOut)
{
    orbica::ByteCursor block(nullptr, 0);
    if (!FindExtraBlock(extra, size, ZIP64_ID, block))
        return;
    uint64_t value = 0;
    if (centralSize == ZIP64_MARK) {
        if (!block.readU64LE(value))
            return;
        if (value <= uint64_t(INT64_MAX))
            sizeOut = int64_t(value);
    }
    if (centralPackedSize == ZIP64_MARK && block.readU64LE(value) && value <= uint64_t(INT64_MAX))
        packedSizeOut = int64_t(value);
}

uint64_t CZipDirectory::EntryCapacity() const
{
    return m_reader ? m_reader->cursor.file.size() / CENTRAL_RECORD_SIZE : 0;
}

std::string CZipDirectory::ClaimNote() const
{
    if (m_impossibleCount == 0)
        return std::string();
    return ": the end record claims " + std::to_string(m_impossibleCount) +
           " entries, more than the file can hold; the archive is damaged";
}

int CZipDirectory::GetEntry(int64_t index, ZipEntryRecord& out)
{
    if (!m_reader || index < -1 || index >= m_count)
        return ZIP_BAD_ARGUMENT;
    // (An archive without entries has no minizip handle; only index -1 gets here.)
    if (index == -1) {
        out = ZipEntryRecord();
        out.index = m_count;
        return ZIP_OK;
    }
    if (index == m_cachedIndex) {
        out = m_cached;
        return ZIP_OK;
    }

    Reader& reader = *m_reader;
    unzFile handle = reader.handle;
    if (m_current < 0 || index < m_current) {
        m_current = -1;
        reader.cursor.lastSeekSet = UINT64_MAX;
        if (unzGoToFirstFile(handle) != UNZ_OK) {
            m_error = Error(ErrorCode::Corrupt, "first central directory record unreadable" + ClaimNote());
            return ZIP_CORRUPT;
        }
        m_current = 0;
        // minizip has just jumped to the first record and checked it: from
        // there on the records are read from the directory in large blocks.
        CentralRecord first;
        reader.recordOffset = reader.cursor.lastSeekSet;
        reader.direct = reader.recordOffset != UINT64_MAX &&
                        reader.window.record(reader.cursor, reader.recordOffset, first);
    }
    ZipEntryRecord record;
    record.index = index;
    if (reader.direct) {
        CentralRecord central;
        if (!reader.window.record(reader.cursor, reader.recordOffset, central))
            return FailRecord(m_current);
        while (m_current < index) {
            reader.recordOffset += central.length;
            if (!reader.window.record(reader.cursor, reader.recordOffset, central))
                return FailRecord(m_current + 1);
            ++m_current;
        }
        record.flags = central.flags;
        record.method = central.method;
        record.name = NameToUtf8(central.name, record.flags);
        record.attributes = AttributesFromExternal(central.external);
        record.crc = central.crc;
        ApplyRecordSizes(central.extra, central.extraSize, central.size, central.packedSize, record);
        ApplyRecordTimes(central.extra, central.extraSize, central.dosDateTime, record);
    } else if (int result = ReadThroughMinizip(index, record); result != ZIP_OK) {
        return result;
    }

    m_cached = record;
    m_cachedIndex = index;
    out = std::move(record);
    return ZIP_OK;
}

int CZipDirectory::FailRecord(int64_t index)
{
    m_error = Error(ErrorCode::Corrupt, "central directory record " + std::to_string(index) + " unreadable" +
                                            ClaimNote());
    m_current = -1;
    return m_reader->cursor.failed ? ZIP_READ_ERROR : ZIP_CORRUPT;
}

int CZipDirectory::ReadThroughMinizip(int64_t index, ZipEntryRecord& record)
{
    unzFile handle = m_reader->handle;
    while (m_current < index) {
        if (unzGoToNextFile(handle) != UNZ_OK)
            return FailRecord(m_current + 1);
        ++m_current;
    }

    unz_file_info64 info{};
    std::vector<char>& name = m_reader->name;
    std::vector<uint8_t>& extra = m_reader->extra;
    if (unzGetCurrentFileInfo64(handle, &info, name.data(), NAME_BUFFER_SIZE, extra.data(), EXTRA_BUFFER_SIZE,
                                nullptr, 0) != UNZ_OK) {
        m_error = Error(ErrorCode::Corrupt, "central directory record " + std::to_string(index) + " unreadable");
        return m_reader->cursor.failed ? ZIP_READ_ERROR : ZIP_CORRUPT;
    }
    record.flags = static_cast<uint16_t>(info.flag);
    record.method = static_cast<uint16_t>(info.compression_method);
    record.name = NameToUtf8(std::string_view(name.data(), std::min<size_t>(info.size_filename, NAME_BUFFER_SIZE)),
                             record.flags);
    record.attributes = AttributesFromExternal(static_cast<uint32_t>(info.external_fa));
    record.crc = static_cast<uint32_t>(info.crc);
    record.size = static_cast<int64_t>(info.uncompressed_size);
    record.packedSize = static_cast<int64_t>(info.compressed_size);
    // minizip leaves the zip64 sizes unread when the block holds only some
    // of them: the 32-bit fields of the record say which are there.
    const size_t extraSize = std::min<size_t>(info.size_file_extra, EXTRA_BUFFER_SIZE);
    orbica::ByteCursor zip64Block(nullptr, 0);
    uint8_t central[CENTRAL_RECORD_SIZE];
    if (FindExtraBlock(extra.data(), extraSize, ZIP64_ID, zip64Block) &&
        ReadThroughCache(m_reader->cursor, unzGetOffset64(handle), central, sizeof central)) {
        orbica::ByteCursor fields(central, sizeof central);
        if (fields.u32le() == CENTRAL_RECORD_SIGNATURE && fields.skip(CENTRAL_PACKED_SIZE_OFFSET - 4)) {
            const uint32_t packedSize = fields.u32le();
            const uint32_t size = fields.u32le();
            ApplyRecordSizes(extra.data(), extraSize, size, packedSize, record);
        }
    }
    ApplyRecordTimes(extra.data(), extraSize, static_cast<uint32_t>(info.dosDate), record);
    return ZIP_OK;
}
