// NE header (offsets from the "NE" signature, little-endian)
//   offset size meaning
//   0      2    "NE"
//   0x24   2    offset of the resource table, from the NE header
//   0x26   2    offset of the resident-name table (where the resource table ends)
// Resource table
//   0      2    alignment shift: resource offsets and lengths are in units of 1 << shift
//   2      ...  type entries until a type id of 0:
//               type id (2; high bit set: an integer type, 0x8010 version),
//               count (2), reserved (4), then count name entries of 12 bytes:
//               offset (2), length (2), flags (2), id (2), handle (2), usage (2)
#include "platform/peversion/NeResourceReader.h"

#include "platform/core/ByteCursor.h"

#include <algorithm>

namespace orbica::peversion {

namespace {

constexpr size_t NE_HEADER_SIZE = 0x40;
constexpr size_t NAME_ENTRY_SIZE = 12;
constexpr uint16_t MAX_ALIGNMENT_SHIFT = 16;
constexpr size_t MAX_TABLE_BYTES = 65536; // the table's offsets are 16-bit

} // namespace

Error NeResourceReader::ReadVersionResource(const ReadAtFunction& readAt, uint64_t imageSize, uint32_t neOffset,
                                            std::vector<uint8_t>& out)
{
    out.clear();
    auto readExact = [&](uint64_t offset, void* buffer, size_t count) {
        return offset <= imageSize && count <= imageSize - offset &&
               (count == 0 || readAt(offset, buffer, count) == static_cast<int64_t>(count));
    };
    uint8_t header[NE_HEADER_SIZE];
    if (!readExact(neOffset, header, sizeof(header)))
        return Error(ErrorCode::Truncated, "NE header outside the file", neOffset);
    const uint16_t tableOffset = LoadU16LE(header + 0x24);
    const uint16_t tableEnd = LoadU16LE(header + 0x26);
    if (tableOffset == tableEnd)
        return Error(ErrorCode::NotFound, "no resource table");
    if (tableEnd < tableOffset)
        return Error(ErrorCode::Corrupt, "resource table ends before it starts", neOffset + 0x24);

    const uint64_t tableStart = uint64_t(neOffset) + tableOffset;
    const size_t tableSize = std::min<size_t>(size_t(tableEnd - tableOffset), MAX_TABLE_BYTES);
    if (tableStart > imageSize)
        return Error(ErrorCode::Corrupt, "resource table outside the file", int64_t(tableStart));
    std::vector<uint8_t> table(std::min<uint64_t>(tableSize, imageSize - tableStart));
    if (!readExact(tableStart, table.data(), table.size()))
        return Error(ErrorCode::IoError, "cannot read the resource table", int64_t(tableStart));

    ByteCursor cursor(table.data(), table.size());
    const uint16_t shift = cursor.u16le();
    if (cursor.failed() || shift > MAX_ALIGNMENT_SHIFT)
        return Error(ErrorCode::Corrupt, "bad resource alignment shift", int64_t(tableStart));
    uint32_t resourcesSeen = 0;
    for (uint32_t type = 0; type < MAX_TYPES; ++type) {
        const uint16_t typeId = cursor.u16le();
        if (cursor.failed() || typeId == 0)
            break;
        const uint16_t count = cursor.u16le();
        cursor.skip(4);
        if (cursor.failed() || size_t(count) * NAME_ENTRY_SIZE > cursor.remaining() ||
            (resourcesSeen += count) > MAX_RESOURCES)
            return Error(ErrorCode::Corrupt, "resource type entry larger than its table", int64_t(tableStart));
        if (typeId != RT_VERSION) {
            cursor.skip(size_t(count) * NAME_ENTRY_SIZE);
            continue;
        }
        for (uint16_t i = 0; i < count; ++i) {
            const uint64_t offset = uint64_t(cursor.u16le()) << shift;
            const uint64_t length = uint64_t(cursor.u16le()) << shift;
            cursor.skip(8);
            if (length == 0)
                continue;
            if (offset > imageSize)
                return Error(ErrorCode::Corrupt, "version resource outside the file", int64_t(offset));
            const size_t bytes = size_t(std::min<uint64_t>(
                {length, imageSize - offset, uint64_t(PeResourceReader::MAX_VERSION_RESOURCE_BYTES)}));
            out.resize(bytes);
            if (!readExact(offset, out.data(), out.size())) {
                out.clear();
                return Error(ErrorCode::IoError, "cannot read the version resource", int64_t(offset));
            }
            return {};
        }
        return Error(ErrorCode::NotFound, "empty version resource type");
    }
    return Error(ErrorCode::NotFound, "no version resource");
}

} // namespace orbica::peversion
