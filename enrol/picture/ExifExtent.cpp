#include "enrol/picture/ExifExtent.h"

#include <algorithm>

namespace orbica::enrol {

namespace {

using Result = ExifExtent::Result;

constexpr std::string_view EXIF_HEADER{"Exif\0\0", 6};
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1A\n";
constexpr uint8_t SOI = 0xD8, APP0 = 0xE0, APP1 = 0xE1, APP15 = 0xEF;

ExifExtent Answer(Result result, size_t needBytes = 0) { return {result, needBytes}; }

uint8_t Byte(std::string_view head, size_t position) { return static_cast<uint8_t>(head[position]); }

// The window's bytes up to end are needed: Ready when head has them.
ExifExtent Through(std::string_view head, uint64_t end)
{
    return end <= head.size() ? Answer(Result::Ready) : Answer(Result::NeedMore, static_cast<size_t>(end));
}

// PNG: chunks (length, type, data, CRC) from behind the signature until
// eXIf, IEND, or a length the window cannot hold.
ExifExtent PngExtent(std::string_view head, uint64_t window)
{
    uint64_t position = PNG_SIGNATURE.size();
    while (window - position >= 12) {
        if (position + 8 > head.size())
            return Through(head, window);
        const uint32_t length = static_cast<uint32_t>(Byte(head, position) << 24 | Byte(head, position + 1) << 16 |
                                                      Byte(head, position + 2) << 8 | Byte(head, position + 3));
        const std::string_view type = head.substr(position + 4, 4);
        position += 8;
        if (length > window - position)
            return Answer(Result::None);
        if (type == "eXIf")
            return Through(head, position + length);
        if (type == "IEND")
            return Answer(Result::None);
        if (uint64_t{length} + 4 > window - position)
            return Answer(Result::None);
        position += uint64_t{length} + 4;
    }
    return Answer(Result::None);
}

// Anything else is given to the EXIF library as it is, which looks for its
// block as a JPEG's: fill bytes FF, SOI, APPn segments skipped by their
// length, up to the first APP1 that holds the EXIF header; it reads that
// segment and nothing after it.
ExifExtent JpegExtent(std::string_view head, uint64_t window)
{
    uint64_t position = 0;
    // Each pass consumes at least one byte, so the walk ends.
    while (window - position >= 3) {
        while (position < window) {
            if (position >= head.size())
                return Through(head, std::min<uint64_t>(window, position + 1));
            if (Byte(head, position) != 0xFF)
                break;
            ++position;
        }
        if (position >= window)
            return Answer(Result::None);
        const uint8_t marker = Byte(head, position);
        if (marker == SOI) {
            ++position;
            continue;
        }
        if (marker == APP1 && window - position >= 9) {
            if (position + 9 > head.size())
                return Through(head, position + 9);
            if (head.substr(position + 3, 6) == EXIF_HEADER)
                break;
        }
        if (window - position >= 3 && marker >= APP0 && marker <= APP15) {
            ++position;
            if (position + 2 > head.size())
                return Through(head, position + 2);
            const uint64_t length = static_cast<uint64_t>(Byte(head, position) << 8 | Byte(head, position + 1));
            if (length > window - position)
                return Answer(Result::None);
            position += length;
            continue;
        }
        return Answer(Result::None);
    }
    if (window - position < 3)
        return Answer(Result::None);
    ++position;
    if (position + 2 > head.size())
        return Through(head, position + 2);
    const uint64_t length = static_cast<uint64_t>(Byte(head, position) << 8 | Byte(head, position + 1));
    if (length > window - position || length < 2)
        return Answer(Result::None);
    return Through(head, position + length);
}

} // namespace

ExifExtent FindExifExtent(std::string_view head, uint64_t window)
{
    head = head.substr(0, static_cast<size_t>(std::min<uint64_t>(head.size(), window)));
    if (window < 6)
        return Answer(Result::None);
    if (head.size() < 8 && head.size() < window)
        return Through(head, std::min<uint64_t>(window, 8));
    const std::string_view start = head.substr(0, 8);
    // A TIFF's structure is the EXIF one, and a block may start the data.
    if (start.starts_with(std::string_view("II*\0", 4)) || start.starts_with(std::string_view("MM\0*", 4)) ||
        start.starts_with(EXIF_HEADER))
        return Through(head, window);
    if (start == PNG_SIGNATURE)
        return PngExtent(head, window);
    return JpegExtent(head, window);
}

} // namespace orbica::enrol
