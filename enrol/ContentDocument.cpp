#include "enrol/ContentDocument.h"

#include "platform/storage/LengthPrefixedRecord.h"

#include <charconv>

namespace orbica::enrol {

std::string FormatHex(uint64_t value)
{
    // Upper-case digits, no leading zeros (one call per element of the walk,
    // so no printf).
    char text[16];
    auto [end, ignored] = std::to_chars(text, text + sizeof text, value, 16);
    for (char* digit = text; digit != end; ++digit)
        if (*digit >= 'a')
            *digit = static_cast<char>(*digit - 'a' + 'A');
    return std::string(text, static_cast<size_t>(end - text));
}

std::string FormatContentTime(int64_t secondsSince1970)
{
    if (secondsSince1970 < 0)
        return "0";
    return FormatHex(static_cast<uint64_t>(secondsSince1970));
}

std::string FormatDimension(int width, int height)
{
    uint32_t value = (static_cast<uint32_t>(height) & 0xFFFF) << 16 | (static_cast<uint32_t>(width) & 0xFFFF);
    return FormatHex(value);
}

ThumbnailKind DetectThumbnailKind(std::string_view bytes)
{
    static constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
    static constexpr std::string_view JPEG_SIGNATURE = "\xFF\xD8\xFF";
    if (bytes.starts_with(PNG_SIGNATURE))
        return ThumbnailKind::Png;
    if (bytes.starts_with(JPEG_SIGNATURE))
        return ThumbnailKind::Jpeg;
    return ThumbnailKind::Unknown;
}

// Record layout:
//   offset size meaning
//   0      4    N, unsigned 32-bit little-endian
//   4      N    the encoded picture (PNG or JPEG)
Error AppendThumbnailRecord(storage::ByteStream& stream, std::string_view encoded, uint64_t* offset)
{
    if (encoded.size() > MAX_THUMBNAIL_BYTES)
        return Error(ErrorCode::InvalidArgument, "thumbnail of " + std::to_string(encoded.size()) + " bytes");
    uint64_t start = 0;
    if (Error error = stream.seek(0, storage::SeekOrigin::End, &start))
        return error;
    std::string record(4, '\0');
    uint32_t count = static_cast<uint32_t>(encoded.size());
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<char>(count >> (8 * i) & 0xFF);
    record.append(encoded);
    if (Error error = stream.write(record))
        return error;
    if (offset)
        *offset = start;
    return {};
}

Error ReadThumbnailRecord(storage::ByteStream& stream, uint64_t offset, std::string& out)
{
    return storage::ReadLengthPrefixedRecord(stream, offset, MAX_THUMBNAIL_BYTES, out);
}

} // namespace orbica::enrol
