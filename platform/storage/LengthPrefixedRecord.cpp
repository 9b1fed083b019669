#include "platform/storage/LengthPrefixedRecord.h"

namespace orbica::storage {

Error ReadLengthPrefixedRecord(ByteStream& stream, uint64_t offset, uint32_t maxBytes, std::string& out)
{
    out.clear();
    const uint64_t size = stream.size();
    if (offset > size || size - offset < 4)
        return Error(ErrorCode::Truncated, "record length past the stream's end", static_cast<int64_t>(offset));
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return Error(ErrorCode::InvalidArgument, "record offset out of range");
    if (Error error = stream.seek(static_cast<int64_t>(offset), SeekOrigin::Begin))
        return error;
    uint8_t head[4];
    if (Error error = stream.readExactly(head, sizeof head))
        return error;
    const uint32_t count = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                           static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    if (count > maxBytes)
        return Error(ErrorCode::Corrupt, "record of " + std::to_string(count) + " bytes",
                     static_cast<int64_t>(offset));
    if (size - offset - 4 < count)
        return Error(ErrorCode::Truncated, "record runs past the stream's end", static_cast<int64_t>(offset));
    out.resize(count);
    if (Error error = stream.readExactly(out.data(), count)) {
        out.clear();
        return error;
    }
    return {};
}

} // namespace orbica::storage
